#include "InkwardenApp/Views/Window/OutlinePanel.h"

#include "InkwardenApp/Views/Desktop/Accessibility.h"

#include <glibmm/ustring.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/tooltip.h>
#include <pangomm/layout.h>

#include <algorithm>

namespace inkwarden {

// One row's heading: its index in the document's headings, which the page scrolls to.
class OutlinePanel::Item final : public Glib::Object {
public:
    static Glib::RefPtr<Item> create(std::size_t index, const OutlineHeading& heading) {
        return Glib::make_refptr_for_instance(new Item(index, heading));
    }
    std::size_t index;
    OutlineHeading heading;

private:
    Item(std::size_t at, OutlineHeading of) : index(at), heading(std::move(of)) {}
};

namespace {

// How far each level below the first is indented, in pixels.
constexpr int levelIndent = 14;

bool containsFolded(const std::string& text, const Glib::ustring& foldedQuery) {
    return Glib::ustring(text).casefold().find(foldedQuery) != Glib::ustring::npos;
}

}  // namespace

OutlinePanel::OutlinePanel() : Gtk::Box(Gtk::Orientation::VERTICAL) {
    add_css_class("outline-panel");
    set_size_request(idealWidth, -1);
    setAccessibleLabel(*this, "Outline");

    g_object_set(filterField_.gobj(), "placeholder-text", "Filter Headings", nullptr);
    filterField_.add_css_class("outline-filter");
    setAccessibleLabel(filterField_, "Filter Headings");
    filterField_.set_key_capture_widget(*this);
    filterField_.signal_search_changed().connect([this] { refreshList(); });
    filterField_.signal_activate().connect([this] {
        // Return in the field chooses the first heading that passes what was typed, which the
        // field reports only after a pause.
        refreshList();
        if (!shown_.empty()) choose(0);
    });
    filterField_.signal_stop_search().connect([this] {
        // Escape empties the field first, then leaves the panel.
        if (!filterField_.get_text().empty()) {
            filterField_.set_text("");
        } else if (onLeave) {
            onLeave();
        }
    });
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
            if (keyval != GDK_KEY_Down || shown_.empty()) return false;
            list_.grab_focus();
            return true;
        },
        false);
    filterField_.add_controller(keys);
    append(filterField_);

    buildList();
    scroller_.set_child(list_);
    scroller_.set_vexpand(true);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    append(scroller_);

    emptyLabel_.set_text("No Headings");
    emptyLabel_.add_css_class("outline-empty");
    emptyLabel_.set_vexpand(true);
    emptyLabel_.set_valign(Gtk::Align::START);
    append(emptyLabel_);
    refreshList();
}

void OutlinePanel::buildList() {
    store_ = Gio::ListStore<Glib::Object>::create();
    selection_ = Gtk::SingleSelection::create(store_);
    selection_->set_autoselect(false);
    selection_->set_can_unselect(true);

    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& listItem) {
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0);
        label->set_ellipsize(Pango::EllipsizeMode::END);
        label->add_css_class("outline-heading");
        // The whole heading as a tooltip only where the row cuts it short. Asked for when the
        // pointer rests, rather than set on every bind, because setting a tooltip makes GTK ask
        // the display server where the pointer is, a round trip per row.
        label->set_has_tooltip(true);
        label->signal_query_tooltip().connect(
            [label](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
                const Glib::RefPtr<Pango::Layout> layout = label->get_layout();
                if (!layout || !layout->is_ellipsized()) return false;
                tooltip->set_text(label->get_text());
                return true;
            },
            false);
        // A click chooses at once: the list's own click only selects.
        auto click = Gtk::GestureClick::create();
        click->signal_released().connect([this, item = listItem.get()](int, double, double) {
            if (item->get_position() != GTK_INVALID_LIST_POSITION) choose(item->get_position());
        });
        label->add_controller(click);
        listItem->set_child(*label);
    });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& listItem) {
        auto item = std::dynamic_pointer_cast<Item>(listItem->get_item());
        auto* label = dynamic_cast<Gtk::Label*>(listItem->get_child());
        if (!item || !label) return;
        label->set_text(item->heading.text);
        label->set_margin_start(levelIndent * (item->heading.level - 1));
        label->remove_css_class("outline-main");
        if (item->heading.level <= 2) label->add_css_class("outline-main");
    });
    list_.set_factory(factory);
    list_.set_model(selection_);
    list_.add_css_class("navigation-sidebar");
    setAccessibleLabel(list_, "Headings");
    list_.signal_activate().connect([this](guint position) { choose(position); });
    list_.signal_map().connect([this] { scrollToMarkedOnNextFrame(); });
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
            if (keyval != GDK_KEY_Escape || !onLeave) return false;
            onLeave();
            return true;
        },
        false);
    list_.add_controller(keys);
}

std::vector<std::size_t> OutlinePanel::passing() const {
    std::vector<std::size_t> indices;
    indices.reserve(headings_.size());
    const Glib::ustring query = Glib::ustring(filterField_.get_text()).casefold();
    for (std::size_t i = 0; i < headings_.size(); ++i) {
        if (query.empty() || containsFolded(headings_[i].text, query)) indices.push_back(i);
    }
    return indices;
}

void OutlinePanel::setHeadings(const std::vector<OutlineHeading>& headings) {
    if (headings == headings_) return;
    headings_ = headings;
    if (marked_ >= static_cast<int>(headings_.size())) marked_ = -1;
    refreshList();
}

void OutlinePanel::refreshList() {
    const std::vector<std::size_t> next = passing();
    // Compared with what the rows were given, without asking the list for its items.
    const auto sameRow = [&](std::size_t position, std::size_t index) {
        return shown_[position] == index && shownRows_[position] == headings_[index];
    };
    // The rows before and after the change keep their widgets, and the list its scroll.
    std::size_t front = 0;
    while (front < shown_.size() && front < next.size() && sameRow(front, next[front])) ++front;
    std::size_t back = 0;
    while (back < shown_.size() - front && back < next.size() - front
           && sameRow(shown_.size() - 1 - back, next[next.size() - 1 - back])) {
        ++back;
    }
    std::vector<Glib::RefPtr<Glib::Object>> added;
    added.reserve(next.size() - front - back);
    for (std::size_t position = front; position < next.size() - back; ++position) {
        added.push_back(Item::create(next[position], headings_[next[position]]));
    }
    store_->splice(static_cast<guint>(front), static_cast<guint>(shown_.size() - front - back), added);
    shown_ = next;
    shownRows_.clear();
    shownRows_.reserve(shown_.size());
    for (std::size_t index : shown_) shownRows_.push_back(headings_[index]);
    scroller_.set_visible(!shown_.empty());
    emptyLabel_.set_text(headings_.empty() ? "No Headings" : "No Matching Headings");
    emptyLabel_.set_visible(shown_.empty());
    markHeading(marked_);
}

std::size_t OutlinePanel::positionOf(int index) const {
    if (index < 0) return GTK_INVALID_LIST_POSITION;
    const auto found = std::lower_bound(shown_.begin(), shown_.end(), static_cast<std::size_t>(index));
    if (found == shown_.end() || *found != static_cast<std::size_t>(index)) return GTK_INVALID_LIST_POSITION;
    return static_cast<std::size_t>(found - shown_.begin());
}

void OutlinePanel::markHeading(int index) {
    marked_ = index;
    const std::size_t position = positionOf(index);
    if (position == GTK_INVALID_LIST_POSITION) {
        selection_->unselect_all();
        return;
    }
    if (selection_->get_selected() == position) return;
    selection_->set_selected(static_cast<guint>(position));
    scrollToMarkedOnNextFrame();
}

void OutlinePanel::scrollToMarkedOnNextFrame() {
    // The list drops a scroll asked for before it has a size, as when the first headings show it
    // or the panel opens: the scroll waits for the frame after it has been laid out. A hidden
    // list asks again when it is shown.
    if (scrollPending_ || !list_.get_mapped()) return;
    scrollPending_ = true;
    list_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        if (!list_.get_mapped()) {
            scrollPending_ = false;
            return false;
        }
        if (list_.get_height() == 0) return true;
        scrollPending_ = false;
        const std::size_t position = positionOf(marked_);
        if (position != GTK_INVALID_LIST_POSITION) {
            list_.activate_action("list.scroll-to-item", Glib::Variant<guint32>::create(static_cast<guint32>(position)));
        }
        return false;
    });
}

void OutlinePanel::focusFilter() { filterField_.grab_focus(); }

void OutlinePanel::choose(std::size_t position) {
    if (position >= shown_.size()) return;
    if (onChoose) onChoose(shown_[position]);
}

std::vector<std::string> OutlinePanel::shownTexts() const {
    std::vector<std::string> texts;
    texts.reserve(shown_.size());
    for (std::size_t index : shown_) texts.push_back(headings_[index].text);
    return texts;
}

}  // namespace inkwarden
