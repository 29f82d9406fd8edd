#pragma once

#include "InkwardenApp/Model/Page/Outline.h"

#include <giomm/liststore.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/singleselection.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace inkwarden {

// The outline panel at the window's trailing edge: the headings of the active pane's document,
// indented by level, with the heading the reader is in selected, and a field that filters them;
// typing anywhere in the panel goes to the field. A click or Return on a heading asks for it
// through onChoose. The list recycles its rows, so thousands of headings cost what the visible
// ones do, and a change of the headings touches only the rows that changed, keeping the list's
// scroll. Interface-thread only.
class OutlinePanel final : public Gtk::Box {
public:
    static constexpr int idealWidth = 260;

    OutlinePanel();

    // Shows headings, in document order.
    void setHeadings(const std::vector<OutlineHeading>& headings);
    // Marks the heading at index of those headings (-1: none) and scrolls the list to it when it
    // is shown.
    void markHeading(int index);
    // Called with the index of the heading the reader chose.
    std::function<void(std::size_t index)> onChoose;
    // Called when the reader leaves the panel with Escape (in an empty filter field).
    std::function<void()> onLeave;
    // Gives the keyboard to the filter field, where typing filters and Down goes on to the list.
    void focusFilter();

    // For tests and the window.
    Gtk::SearchEntry& filterField() { return filterField_; }
    Gtk::ListView& list() { return list_; }
    // The texts of the headings the list shows, in order, and the index of the marked one.
    std::vector<std::string> shownTexts() const;
    int markedHeading() const { return marked_; }
    // Asks for the heading in row position of the list, as a click or Return does.
    void choose(std::size_t position);

private:
    class Item;
    void buildList();
    // The headings that the filter lets through, by index.
    std::vector<std::size_t> passing() const;
    // Brings the list to the headings that pass, splicing only the part that changed.
    void refreshList();
    std::size_t positionOf(int index) const;
    void scrollToMarkedOnNextFrame();

    std::vector<OutlineHeading> headings_;
    std::vector<std::size_t> shown_;          // the index of the heading in each row of the list
    std::vector<OutlineHeading> shownRows_;  // the heading each row of the list shows
    int marked_ = -1;
    bool scrollPending_ = false;

    Gtk::SearchEntry filterField_;
    Gtk::ScrolledWindow scroller_;
    Gtk::ListView list_;
    Gtk::Label emptyLabel_;
    Glib::RefPtr<Gio::ListStore<Glib::Object>> store_;
    Glib::RefPtr<Gtk::SingleSelection> selection_;
};

}  // namespace inkwarden
