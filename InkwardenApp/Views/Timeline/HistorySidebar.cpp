#include "InkwardenApp/Views/Timeline/HistorySidebar.h"

#include "InkwardenApp/Model/Files/DocumentIdentity.h"
#include "InkwardenApp/Model/Files/TimelineFilter.h"
#include "InkwardenApp/Model/Files/TimelineText.h"
#include "InkwardenApp/Model/Navigation/Animation.h"
#include "InkwardenApp/Model/Navigation/Shortcuts.h"
#include "InkwardenApp/Platform/GLibPtr.h"
#include "InkwardenApp/Views/Desktop/Accessibility.h"
#include "InkwardenApp/Views/Keyboard/Focus.h"
#include "InkwardenApp/Views/Keyboard/KeyChords.h"

#include <adwaita.h>
#include <giomm/menu.h>
#include <giomm/menuitem.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/root.h>

#include <algorithm>

namespace inkwarden {

namespace fs = std::filesystem;

HistorySidebar::HistorySidebar(FileHistory& history, Scheduler& scheduler, WallClock& clock, Clipboard& clipboard,
                               Workspace& workspace)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      history_(history),
      scheduler_(scheduler),
      clock_(clock),
      clipboard_(clipboard),
      workspace_(workspace) {
    add_css_class("history-sidebar");
    set_size_request(idealWidth, -1);
    set_hexpand(false);
    set_overflow(Gtk::Overflow::HIDDEN);
    setAccessibleLabel(*this, "Timeline");
    buildHeader();
    buildFilter();
    buildList();
    buildEmptyState();
    buildFooter();
    installDropTarget();
    installRowMenu();

    historyChanged_ = history_.changed().connect(sigc::mem_fun(*this, &HistorySidebar::onHistoryChanged));
    syncRows();
    // Ages are said relative to now: a row made at 9:00 must not say "just now" at noon.
    signal_map().connect(sigc::mem_fun(*this, &HistorySidebar::refreshSubtitles));
    signal_unmap().connect([this] { subtitleRefreshTask_.cancel(); });
}

HistorySidebar::~HistorySidebar() {
    historyChanged_.disconnect();
    if (rowMenu_) rowMenu_->unparent();
    clearPopover_.unparent();
}

void HistorySidebar::buildHeader() {
    header_.add_css_class("sidebar-header");
    title_.add_css_class("sidebar-title");
    title_.set_valign(Gtk::Align::BASELINE);
    title_.set_hexpand(true);
    title_.set_xalign(0);
    clearButton_.set_label("Clear");
    clearButton_.set_has_frame(false);
    clearButton_.set_focus_on_click(false);
    clearButton_.add_css_class("sidebar-clear");
    clearButton_.set_valign(Gtk::Align::BASELINE);
    clearButton_.set_tooltip_text("Clear History");
    clearButton_.signal_clicked().connect([this] { clearPopover_.popup(); });
    header_.append(title_);
    header_.append(clearButton_);
    append(header_);

    clearQuestion_.add_css_class("clear-question");
    clearButtons_.set_halign(Gtk::Align::CENTER);
    clearButtons_.append(cancelClear_);
    clearButtons_.append(confirmClear_);
    confirmClear_.add_css_class("destructive-action");
    clearBox_.add_css_class("clear-confirmation");
    clearBox_.append(clearQuestion_);
    clearBox_.append(clearButtons_);
    clearPopover_.set_child(clearBox_);
    clearPopover_.set_position(Gtk::PositionType::BOTTOM);
    clearPopover_.set_parent(clearButton_);
    // Return clears and Escape cancels, wherever the focus is inside the popover: in the capture
    // phase, before the focused button (Cancel) would take Return for itself.
    auto popoverKeys = Gtk::EventControllerKey::create();
    popoverKeys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    popoverKeys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) {
            switch (keyChord(keyval, state)) {
                case KeyChord::returnKey:
                    history_.clear();
                    clearPopover_.popdown();
                    return true;
                case KeyChord::escape:
                case KeyChord::modifiedEscape: clearPopover_.popdown(); return true;
                default: return false;
            }
        },
        false);
    clearPopover_.add_controller(popoverKeys);
    cancelClear_.signal_clicked().connect([this] { clearPopover_.popdown(); });
    confirmClear_.signal_clicked().connect([this] {
        history_.clear();
        clearPopover_.popdown();
    });

    topHairline_.add_css_class("sidebar-hairline");
    append(topHairline_);
}

void HistorySidebar::buildFilter() {
    filterBand_.add_css_class("sidebar-filter");
    filterIcon_.set_from_icon_name("system-search-symbolic");
    filterIcon_.add_css_class("filter-icon");
    filterField_.set_has_frame(false);
    filterField_.set_placeholder_text("Type to filter…");
    filterField_.set_hexpand(true);
    filterField_.add_css_class("filter-field");
    setAccessibleLabel(filterField_, "Filter timeline");
    filterClear_.set_icon_name("edit-clear-symbolic");
    filterClear_.set_has_frame(false);
    filterClear_.set_focus_on_click(false);
    filterClear_.add_css_class("filter-clear");
    filterClear_.set_tooltip_text("Clear Filter");
    setAccessibleLabel(filterClear_, "Clear Filter");
    filterClear_.signal_clicked().connect([this] {
        if (onFilterQueryChanged) onFilterQueryChanged("");
    });
    filterBand_.append(filterIcon_);
    filterBand_.append(filterField_);
    filterBand_.append(filterClear_);

    filterField_.signal_changed().connect([this] {
        if (!refreshingFilterField_ && onFilterQueryChanged) onFilterQueryChanged(filterField_.get_text());
    });
    filterField_.signal_activate().connect(sigc::mem_fun(*this, &HistorySidebar::submitFilter));
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) { return onFilterKey(keyval, state); }, false);
    filterField_.add_controller(keys);
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_leave().connect(sigc::mem_fun(*this, &HistorySidebar::onFilterFocusLeft));
    filterField_.add_controller(focus);

    // Comes in sliding down from the top while fading in.
    filterFade_.set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
    filterFade_.set_child(filterBand_);
    filterRevealer_.set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
    filterRevealer_.set_child(filterFade_);
    append(filterRevealer_);
    setFilterFieldShown();
}

void HistorySidebar::buildList() {
    list_.add_css_class("timeline-list");
    list_.set_selection_mode(Gtk::SelectionMode::NONE);
    list_.set_activate_on_single_click(true);
    // The rows take the focus one by one (the arrow keys walk them, Return opens); the list
    // itself is no stop of its own.
    list_.set_focusable(false);
    setAccessibleLabel(list_, "Timeline");
    list_.set_sort_func([](Gtk::ListBoxRow* a, Gtk::ListBoxRow* b) {
        return static_cast<TimelineRow*>(a)->order - static_cast<TimelineRow*>(b)->order;
    });
    list_.set_filter_func(
        [this](Gtk::ListBoxRow* row) { return filterQuery_.empty() || static_cast<TimelineRow*>(row)->matchesFilter; });
    list_.set_header_func([this](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
        auto* timelineRow = static_cast<TimelineRow*>(row);
        const bool starts =
            filterQuery_.empty() && (!before || static_cast<TimelineRow*>(before)->group != timelineRow->group);
        if (!starts) {
            if (row->get_header()) row->unset_header();
            return;
        }
        std::string text = lowercased(title(timelineRow->group));
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
        auto* header = dynamic_cast<Gtk::Label*>(row->get_header());
        if (header && header->get_text().raw() == text) return;
        header = Gtk::make_managed<Gtk::Label>(text);
        header->add_css_class("group-title");
        header->set_xalign(0);
        row->set_header(*header);
    });
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) { selectRow(*static_cast<TimelineRow*>(row)); });

    noMatches_.add_css_class("no-matches");
    noMatches_.set_xalign(0);
    column_.add_css_class("timeline-column");
    column_.append(list_);
    column_.append(noMatches_);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_overlay_scrolling(true);
    scroller_.add_css_class("timeline-scroller");
    scroller_.set_child(column_);
    scroller_.set_vexpand(true);
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_leave().connect([this] {
        // Only the grouped timeline forgets the pointer when it leaves.
        if (filterQuery_.empty()) setHoveredFile(std::nullopt);
    });
    scroller_.add_controller(motion);
    listStack_.add(scroller_, "list");
    listStack_.set_vexpand(true);
    append(listStack_);
}

void HistorySidebar::buildEmptyState() {
    emptyState_.add_css_class("sidebar-empty");
    emptyState_.set_valign(Gtk::Align::CENTER);
    emptyTitle_.add_css_class("sidebar-empty-title");
    emptyHint_.add_css_class("sidebar-empty-hint");
    emptyState_.append(emptyTitle_);
    emptyState_.append(emptyHint_);
    listStack_.add(emptyState_, "empty");
}

void HistorySidebar::buildFooter() {
    bottomHairline_.add_css_class("sidebar-hairline");
    append(bottomHairline_);
    openFileIcon_.set_from_icon_name("list-add-symbolic");
    openFileIcon_.add_css_class("open-file-icon");
    openFileText_.add_css_class("open-file-text");
    openFileLabel_.append(openFileIcon_);
    openFileLabel_.append(openFileText_);
    openFileButton_.set_child(openFileLabel_);
    openFileButton_.set_has_frame(false);
    openFileButton_.set_focus_on_click(false);
    openFileButton_.add_css_class("open-file");
    openFileButton_.set_tooltip_text(shortcutTooltip("Open File", Shortcut::open));
    setAccessibleLabel(openFileButton_, "Open File");
    openFileButton_.signal_clicked().connect([this] {
        if (onOpenFile) onOpenFile();
    });
    append(openFileButton_);
}

void HistorySidebar::installDropTarget() {
    auto target = Gtk::DropTarget::create(GDK_TYPE_FILE_LIST, Gdk::DragAction::COPY);
    target->signal_drop().connect(
        [this](const Glib::ValueBase& value, double, double) {
            std::vector<fs::path> paths;
            auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value.gobj()));
            const GLibPtr<GSList> files(list ? gdk_file_list_get_files(list) : nullptr);
            for (GSList* item = files.get(); item; item = item->next) {
                // Web links and other non-local items have no path.
                if (const GLibPtr<char> path(g_file_get_path(G_FILE(item->data))); path) {
                    paths.emplace_back(path.get());
                } else {
                    paths.emplace_back();
                }
            }
            return dropFiles(paths);
        },
        false);
    add_controller(target);
}

bool HistorySidebar::dropFiles(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        if (!isDroppedDocument(file)) continue;
        if (onSelect) onSelect(normalizedDocumentPath(file));
    }
    return true;
}

void HistorySidebar::installRowMenu() {
    // Each action takes the entry's id, so that the menu acts on the row it was opened on even if
    // the timeline changes while it is open.
    rowActions_ = Gio::SimpleActionGroup::create();
    const auto entryAction = [this](const char* name, std::function<void(const HistoryFile&)> act) {
        rowActions_->add_action_with_parameter(
            name, Glib::VARIANT_TYPE_STRING, [this, act](const Glib::VariantBase& id) {
                if (TimelineRow* target =
                        row(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(id).get())) {
                    act(target->entry());
                }
            });
    };
    entryAction("show-in-file-manager", [this](const HistoryFile& entry) { workspace_.revealFile(entry.url); });
    entryAction("copy-path", [this](const HistoryFile& entry) { clipboard_.setText(entry.url.native()); });
    entryAction("remove", [this](const HistoryFile& entry) { history_.remove(entry.url); });
    insert_action_group("row", rowActions_);

    rowMenu_ = std::make_unique<Gtk::PopoverMenu>();
    rowMenu_->set_has_arrow(false);
    rowMenu_->set_halign(Gtk::Align::START);
    // Parented to the panel that holds the actions, so that its items find them.
    rowMenu_->set_parent(*this);
}

void HistorySidebar::showRowMenu(TimelineRow& row, double x, double y) {
    const auto target = Glib::Variant<Glib::ustring>::create(row.entry().id());
    const auto item = [&](const char* label, const char* action) {
        auto made = Gio::MenuItem::create(label, "");
        made->set_action_and_target(action, target);
        return made;
    };
    auto paths = Gio::Menu::create();
    paths->append_item(item("Show in File Manager", "row.show-in-file-manager"));
    paths->append_item(item("Copy Path", "row.copy-path"));
    auto removal = Gio::Menu::create();
    removal->append_item(item("Remove from Timeline", "row.remove"));
    auto menu = Gio::Menu::create();
    menu->append_section(paths);
    menu->append_section(removal);
    rowMenu_->set_menu_model(menu);
    double panelX = 0;
    double panelY = 0;
    row.translate_coordinates(*this, x, y, panelX, panelY);
    rowMenu_->set_pointing_to(Gdk::Rectangle(static_cast<int>(panelX), static_cast<int>(panelY), 1, 1));
    rowMenu_->popup();
}

void HistorySidebar::onHistoryChanged(FileHistory::Field field) {
    if (field != FileHistory::Field::version) return;
    // Rows are about to slide under a resting pointer; only the grouped timeline pauses for it.
    if (filterQuery_.empty() && !history_.files().empty()) pauseHover(historyChangePause);
    // A promotion names the spring it wants; the rows it moves glide along it.
    if (const std::optional<Animation> animation = currentAnimation(); animation && filterQuery_.empty()) {
        list_.glideFromHere(*animation);
    }
    syncRows();
}

void HistorySidebar::syncRows() {
    const Instant now = clock_.now();
    std::map<std::string, std::unique_ptr<TimelineRow>> kept;
    int order = 0;
    for (const HistorySection& section : history_.groupedFiles()) {
        for (const HistoryFile& entry : section.files) {
            auto found = rows_.find(entry.id());
            std::unique_ptr<TimelineRow> row;
            if (found != rows_.end()) {
                row = std::move(found->second);
                rows_.erase(found);
            } else {
                row = std::make_unique<TimelineRow>(entry);
                TimelineRow* raw = row.get();
                raw->onPointerEnter = [this, raw] {
                    if (!suppressHover_) setHoveredFile(raw->entry().url);
                };
                raw->onPointerLeave = [this, raw] {
                    if (hoveredFile_ == raw->entry().url) setHoveredFile(std::nullopt);
                };
                raw->onContextClick = [this, raw](double x, double y) { showRowMenu(*raw, x, y); };
                list_.append(*raw);
            }
            row->setEntry(entry, rowSubtitle(entry, now));
            row->group = section.group;
            row->order = order++;
            kept.emplace(entry.id(), std::move(row));
        }
    }
    for (auto& [id, gone] : rows_) {
        if (hoveredFile_ == gone->entry().url) hoveredFile_.reset();
        list_.remove(*gone);
    }
    rows_ = std::move(kept);
    applyFilter();
}

void HistorySidebar::refreshSubtitles() {
    const Instant now = clock_.now();
    for (auto& [id, row] : rows_) row->setEntry(row->entry(), rowSubtitle(row->entry(), now));
    subtitleRefreshTask_ = scheduler_.after(subtitleRefreshInterval, [this] { refreshSubtitles(); });
}

void HistorySidebar::applyFilter() {
    // Without a query the list shows the grouped order; with one, the matches in stored order.
    if (!filterQuery_.empty()) {
        const std::string lowered = lowercased(filterQuery_);
        int order = 0;
        for (const HistoryFile& entry : history_.files()) {
            if (auto found = rows_.find(entry.id()); found != rows_.end()) {
                found->second->matchesFilter = timelineFilterMatches(entry, lowered);
                found->second->order = order++;
            }
        }
    } else {
        int order = 0;
        for (const HistorySection& section : history_.groupedFiles()) {
            for (const HistoryFile& entry : section.files) rows_.at(entry.id())->order = order++;
        }
    }
    list_.invalidate_sort();
    list_.invalidate_filter();
    list_.invalidate_headers();
    orderChildrenAsShown();
    refreshLooks();
    updateMode();
}

void HistorySidebar::orderChildrenAsShown() {
    // A screen reader walks the list's widgets in the order they were added, with each group's
    // title after the rows: laid out in the order shown, it reads a title before its rows.
    // Each change of the timeline or the filter comes here: only what is out of place moves.
    GtkWidget* list = GTK_WIDGET(list_.gobj());
    GtkWidget* previous = nullptr;
    const auto place = [&](GtkWidget* child) {
        const GtkWidget* expected = previous ? gtk_widget_get_next_sibling(previous) : gtk_widget_get_first_child(list);
        if (child != expected) gtk_widget_insert_after(child, list, previous);
        previous = child;
    };
    for (int index = 0; Gtk::ListBoxRow* row = list_.get_row_at_index(index); ++index) {
        if (Gtk::Widget* header = row->get_header()) place(header->gobj());
        place(GTK_WIDGET(row->gobj()));
    }
}

void HistorySidebar::updateMode() {
    const bool hasFiles = !history_.files().empty();
    clearButton_.set_visible(hasFiles);
    if (!hasFiles && clearPopover_.get_visible()) clearPopover_.popdown();
    const bool filtering = !filterQuery_.empty();
    bool anyMatch = false;
    if (filtering) {
        for (const auto& [id, row] : rows_) anyMatch = anyMatch || row->matchesFilter;
    }
    noMatches_.set_visible(filtering && !anyMatch);
    list_.set_visible(!filtering || anyMatch);
    listStack_.set_visible_child(filtering || hasFiles ? "list" : "empty");
}

std::string HistorySidebar::listMode() const {
    if (!filterQuery_.empty()) return "matches";
    return history_.files().empty() ? "empty" : "timeline";
}

void HistorySidebar::refreshRowLook(TimelineRow& row) {
    const TimelineRowState state = timelineRowState(row.entry().url, primaryURL_, splitURL_, activePane_);
    const bool selected = sidebarHasFocus_ && selectedSidebarID_ == row.entry().id();
    const bool hovered = hoveredFile_ == row.entry().url;
    row.setLook(state, selected, timelineRowFill(state, selected, hovered, suppressHover_));
}

void HistorySidebar::refreshLooks() {
    for (auto& [id, row] : rows_) refreshRowLook(*row);
}

void HistorySidebar::setPanes(URL primaryURL, URL splitURL, ActivePane activePane) {
    // The panes' documents are compared as the timeline stores them: normalised.
    if (primaryURL) primaryURL = normalizedDocumentPath(*primaryURL);
    if (splitURL) splitURL = normalizedDocumentPath(*splitURL);
    const bool documentsChanged = primaryURL != primaryURL_ || splitURL != splitURL_;
    if (!documentsChanged && activePane == activePane_) return;
    primaryURL_ = std::move(primaryURL);
    splitURL_ = std::move(splitURL);
    activePane_ = activePane;
    if (documentsChanged) pauseHover(paneChangePause);
    refreshLooks();
}

void HistorySidebar::setSidebarHasFocus(bool focused) {
    if (focused == sidebarHasFocus_) return;
    sidebarHasFocus_ = focused;
    setFilterFieldShown();
    if (focused) {
        filterField_.grab_focus();
    } else if (holdsFocus(filterField_)) {
        // Leaving keyboard mode takes the focus away; the focus loss that follows calls nothing,
        // since keyboard mode has already ended.
        clearWindowFocus(*this);
    }
    refreshLooks();
}

void HistorySidebar::setSelectedSidebarID(std::optional<std::string> id) {
    if (id == selectedSidebarID_) return;
    selectedSidebarID_ = std::move(id);
    refreshLooks();
    scrollToSelection();
}

void HistorySidebar::setFilterQuery(const std::string& query) {
    if (query != filterField_.get_text().raw()) {
        refreshingFilterField_ = true;
        filterField_.set_text(query);
        filterField_.set_position(-1);
        refreshingFilterField_ = false;
    }
    filterClear_.set_visible(!query.empty());
    if (query == filterQuery_) return;
    filterQuery_ = query;
    setFilterFieldShown();
    applyFilter();
}

void HistorySidebar::setFilterFieldShown() {
    const bool shown = sidebarHasFocus_ || !filterQuery_.empty();
    filterRevealer_.set_reveal_child(shown);
    filterFade_.set_reveal_child(shown);
    filterClear_.set_visible(!filterQuery_.empty());
}

void HistorySidebar::scrollToSelection() {
    if (!selectedSidebarID_) return;
    // The grouped timeline scrolls only in keyboard mode; the matches whenever the row is there.
    if (filterQuery_.empty() && !sidebarHasFocus_) return;
    TimelineRow* target = row(*selectedSidebarID_);
    if (!target || !target->get_child_visible() || (!filterQuery_.empty() && !target->matchesFilter)) return;
    double x = 0;
    double y = 0;
    if (!target->translate_coordinates(column_, 0, 0, x, y)) return;
    auto adjustment = scroller_.get_vadjustment();
    const double centred = y + target->get_height() / 2.0 - adjustment->get_page_size() / 2.0;
    const double goal =
        std::clamp(centred, adjustment->get_lower(),
                   std::max(adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size()));
    if (scrollAnimation_) adw_animation_skip(scrollAnimation_.get());
    AdwAnimationTarget* animationTarget = adw_property_animation_target_new(G_OBJECT(adjustment->gobj()), "value");
    scrollAnimation_.reset(
        adw_timed_animation_new(GTK_WIDGET(scroller_.gobj()), adjustment->get_value(), goal, 150, animationTarget));
    adw_timed_animation_set_easing(ADW_TIMED_ANIMATION(scrollAnimation_.get()), ADW_EASE_IN_OUT_CUBIC);
    adw_animation_play(scrollAnimation_.get());
}

void HistorySidebar::pauseHover(Duration duration) {
    setHoveredFile(std::nullopt);
    suppressHover_ = true;
    // Replacing the handle cancels the older pause: only the newest one ends the pause.
    hoverResetTask_ = scheduler_.after(duration, [this] {
        suppressHover_ = false;
        refreshLooks();
    });
    refreshLooks();
}

void HistorySidebar::discardTransientState() {
    hoverResetTask_.cancel();
    suppressHover_ = false;
    hoveredFile_.reset();
    if (clearPopover_.get_visible()) clearPopover_.popdown();
    if (rowMenu_ && rowMenu_->get_visible()) rowMenu_->popdown();
    refreshLooks();
}

void HistorySidebar::setHoveredFile(URL url) {
    if (url == hoveredFile_) return;
    const URL previous = std::exchange(hoveredFile_, std::move(url));
    for (const URL* changed : {&previous, static_cast<const URL*>(&hoveredFile_)}) {
        if (*changed) {
            if (TimelineRow* affected = row(changed->value().native())) refreshRowLook(*affected);
        }
    }
}

void HistorySidebar::selectRow(TimelineRow& row) {
    const fs::path url = row.entry().url;
    pauseHover(rowClickPause);
    if (onSelect) onSelect(url);
}

void HistorySidebar::submitFilter() {
    const std::vector<HistoryFile> files = visibleFiles(history_.files(), filterQuery_);
    const HistoryFile* target = nullptr;
    if (selectedSidebarID_) {
        auto found = std::find_if(files.begin(), files.end(),
                                  [&](const HistoryFile& file) { return file.id() == *selectedSidebarID_; });
        if (found != files.end()) target = &*found;
    } else if (!files.empty()) {
        target = &files.front();
    }
    if (target && onSelect) onSelect(target->url);
}

bool HistorySidebar::onFilterKey(guint keyval, Gdk::ModifierType state) {
    const KeyChord chord = keyChord(keyval, state);
    if (chord != KeyChord::down && chord != KeyChord::up) return false;
    const Direction direction = chord == KeyChord::down ? Direction::forward : Direction::backward;
    if (onMoveSelection) onMoveSelection(direction, visibleFiles(history_.files(), filterQuery_));
    return true;
}

void HistorySidebar::onFilterFocusLeft() {
    if (!sidebarHasFocus_) return;
    // The window losing the active state keeps its focus widget: that is not a click elsewhere.
    if (holdsFocus(filterField_)) return;
    if (onDismissFilter) onDismissFilter();
}

std::vector<TimelineRow*> HistorySidebar::shownRows() {
    std::vector<TimelineRow*> shown;
    if (!list_.get_visible() || listStack_.get_visible_child_name() != "list") return shown;
    for (int i = 0; Gtk::ListBoxRow* listRow = list_.get_row_at_index(i); ++i) {
        if (listRow->get_child_visible()) shown.push_back(static_cast<TimelineRow*>(listRow));
    }
    return shown;
}

std::vector<std::string> HistorySidebar::shownGroupTitles() {
    std::vector<std::string> titles;
    for (TimelineRow* shown : shownRows()) {
        if (auto* header = dynamic_cast<Gtk::Label*>(shown->get_header())) titles.push_back(header->get_text());
    }
    return titles;
}

TimelineRow* HistorySidebar::row(const std::string& id) {
    auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : found->second.get();
}

}  // namespace inkwarden
