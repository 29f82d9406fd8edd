#pragma once

#include "InkwardenApp/Model/Files/FileHistory.h"
#include "InkwardenApp/Model/Navigation/NavigationState.h"
#include "InkwardenApp/Platform/Clipboard.h"
#include "InkwardenApp/Platform/GLibPtr.h"
#include "InkwardenApp/Platform/Scheduler.h"
#include "InkwardenApp/Platform/WallClock.h"
#include "InkwardenApp/Platform/Workspace.h"
#include "InkwardenApp/Views/Timeline/TimelineList.h"
#include "InkwardenApp/Views/Timeline/TimelineRow.h"

#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _AdwAnimation AdwAnimation;

namespace inkwarden {

// The timeline panel at the window's leading edge: the "Timeline" header with "Clear", the filter
// field while the sidebar is in keyboard mode or holds filter text, the timeline grouped by age
// (or the filter's matches, or an empty state) and "Open File". Durable state comes in through the
// setters and goes out through the callbacks; the panel itself keeps only what the pointer and the
// clear confirmation need. One row widget per entry lives as long as its entry, so a change of
// the timeline updates rows in place. Interface-thread only.
class HistorySidebar final : public Gtk::Box {
public:
    using URL = std::optional<std::filesystem::path>;

    // How long hover highlighting pauses after each kind of change under a resting pointer.
    static constexpr Duration paneChangePause = std::chrono::milliseconds(300);
    static constexpr Duration rowClickPause = std::chrono::milliseconds(450);
    static constexpr Duration historyChangePause = std::chrono::milliseconds(650);
    // How often the rows' "12m ago" is said again while the timeline is on screen.
    static constexpr Duration subtitleRefreshInterval = std::chrono::minutes(1);
    static constexpr int idealWidth = 250;

    // Shows history; the pause runs on scheduler, the texts use clock's date; "Copy Path" and
    // "Show in File Manager" go to clipboard and workspace.
    HistorySidebar(FileHistory& history, Scheduler& scheduler, WallClock& clock, Clipboard& clipboard,
                   Workspace& workspace);
    ~HistorySidebar() override;

    // Inputs. The documents of the two panes (split none while the split pane is hidden) and the
    // active pane; a change of either document pauses hover highlighting.
    void setPanes(URL primaryURL, URL splitURL, ActivePane activePane);
    // Keyboard mode: the filter field shows and holds the focus; leaving it takes the focus away.
    void setSidebarHasFocus(bool focused);
    bool sidebarHasFocus() const { return sidebarHasFocus_; }
    // The keyboard selection (an entry's id), scrolled to the middle of the list.
    void setSelectedSidebarID(std::optional<std::string> id);
    // The filter text, kept in the field.
    void setFilterQuery(const std::string& query);

    // Open this document (a row click, Return in the filter, a dropped file).
    std::function<void(const std::filesystem::path&)> onSelect;
    // Up or Down in the filter, with the rows they walk.
    std::function<void(Direction, const std::vector<HistoryFile>&)> onMoveSelection;
    // The filter field lost the focus while the sidebar was in keyboard mode.
    std::function<void()> onDismissFilter;
    // "Open File" was pressed.
    std::function<void()> onOpenFile;
    // The reader edited the filter text.
    std::function<void(const std::string&)> onFilterQueryChanged;

    // Stops hover highlighting for duration; a later pause replaces an earlier one.
    void pauseHover(Duration duration);
    bool suppressHover() const { return suppressHover_; }
    const URL& hoveredFile() const { return hoveredFile_; }
    // Forgets the pointer, the pause and the clear confirmation, as a sidebar shown afresh.
    void discardTransientState();
    // Opens the dropped files that are Markdown files, in order; always accepts the drop.
    bool dropFiles(const std::vector<std::filesystem::path>& files);

    // The rows shown, top to bottom.
    std::vector<TimelineRow*> shownRows();
    // The row of the entry with id, or null.
    TimelineRow* row(const std::string& id);
    // The group titles shown, top to bottom.
    std::vector<std::string> shownGroupTitles();
    Gtk::Entry& filterField() { return filterField_; }
    bool filterFieldShown() const { return filterRevealer_.get_reveal_child(); }
    Gtk::Button& clearButton() { return clearButton_; }
    Gtk::Popover& clearConfirmation() { return clearPopover_; }
    Gtk::Button& confirmClearButton() { return confirmClear_; }
    Gtk::Button& cancelClearButton() { return cancelClear_; }
    Gtk::Button& openFileButton() { return openFileButton_; }
    // "timeline", "matches" or "empty".
    std::string listMode() const;
    bool noMatchesShown() const { return noMatches_.get_visible(); }
    Gtk::ScrolledWindow& scroller() { return scroller_; }
    TimelineList& list() { return list_; }

private:
    void buildHeader();
    void buildFilter();
    void buildList();
    void buildEmptyState();
    void buildFooter();
    void installDropTarget();
    void installRowMenu();

    void onHistoryChanged(FileHistory::Field field);
    void syncRows();
    void orderChildrenAsShown();
    // Says every row's age again, and again every subtitleRefreshInterval while the sidebar is mapped.
    void refreshSubtitles();
    void refreshRowLook(TimelineRow& row);
    void refreshLooks();
    void applyFilter();
    void updateMode();
    void scrollToSelection();
    void setHoveredFile(URL url);
    void selectRow(TimelineRow& row);
    void submitFilter();
    void onFilterFocusLeft();
    bool onFilterKey(guint keyval, Gdk::ModifierType state);
    void showRowMenu(TimelineRow& row, double x, double y);
    void setFilterFieldShown();

    FileHistory& history_;
    Scheduler& scheduler_;
    WallClock& clock_;
    Clipboard& clipboard_;
    Workspace& workspace_;

    URL primaryURL_;
    URL splitURL_;
    ActivePane activePane_ = ActivePane::primary;
    bool sidebarHasFocus_ = false;
    std::optional<std::string> selectedSidebarID_;
    std::string filterQuery_;

    URL hoveredFile_;
    bool suppressHover_ = false;
    ScheduledTask hoverResetTask_;
    ScheduledTask subtitleRefreshTask_;
    bool refreshingFilterField_ = false;

    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 0};
    Gtk::Label title_{"Timeline"};
    Gtk::Button clearButton_;
    Gtk::Popover clearPopover_;
    Gtk::Box clearBox_{Gtk::Orientation::VERTICAL, 10};
    Gtk::Label clearQuestion_{"Clear all history?"};
    Gtk::Box clearButtons_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Button cancelClear_{"Cancel"};
    Gtk::Button confirmClear_{"Clear"};
    Gtk::Box topHairline_;

    Gtk::Revealer filterRevealer_;
    Gtk::Revealer filterFade_;
    Gtk::Box filterBand_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Image filterIcon_;
    Gtk::Entry filterField_;
    Gtk::Button filterClear_;

    Gtk::Stack listStack_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL, 0};
    TimelineList list_;
    Gtk::Label noMatches_{"No matches"};
    Gtk::Box emptyState_{Gtk::Orientation::VERTICAL, 6};
    Gtk::Label emptyTitle_{"No files yet"};
    Gtk::Label emptyHint_{"Open a file to begin"};

    Gtk::Box bottomHairline_;
    Gtk::Button openFileButton_;
    Gtk::Box openFileLabel_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Image openFileIcon_;
    Gtk::Label openFileText_{"Open File"};

    Glib::RefPtr<Gio::SimpleActionGroup> rowActions_;
    std::unique_ptr<Gtk::PopoverMenu> rowMenu_;

    std::map<std::string, std::unique_ptr<TimelineRow>> rows_;
    sigc::connection historyChanged_;
    GLibPtr<AdwAnimation> scrollAnimation_;  // the running one, if any
};

}  // namespace inkwarden
