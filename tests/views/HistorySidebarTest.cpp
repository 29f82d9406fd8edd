#include "InkwardenApp/Views/Timeline/HistorySidebar.h"

#include "InkwardenApp/Platform/GLibPtr.h"
#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "model/DesktopFakes.h"
#include "support/MainLoop.h"
#include "support/PinnedTimeZone.h"
#include "support/TemporaryDirectory.h"
#include "views/ControllerEvents.h"
#include "views/GtkmmSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <fstream>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::localTime;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A sidebar on a timeline of its own, on virtual time, with the desktop faked and every callback
// recorded.
class HistorySidebarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::initializeGtkmm(); }

    HistorySidebarTest() {
        clock.set(localTime(2024, 6, 12, 15, 0));
        sidebar.onSelect = [this](const fs::path& url) { selected.push_back(url); };
        sidebar.onMoveSelection = [this](Direction direction, const std::vector<HistoryFile>& files) {
            moves.emplace_back(direction, names(files));
        };
        sidebar.onDismissFilter = [this] { ++dismissals; };
        sidebar.onOpenFile = [this] { ++openFiles; };
        sidebar.onFilterQueryChanged = [this](const std::string& query) {
            queries.push_back(query);
            sidebar.setFilterQuery(query);
        };
    }

    // Records path at the given local time (the clock stays there).
    void record(const fs::path& path, Instant when) {
        clock.set(when);
        history.recordOpen(path);
    }
    static std::vector<std::string> names(const std::vector<HistoryFile>& files) {
        std::vector<std::string> result;
        for (const HistoryFile& file : files) result.push_back(file.url.filename());
        return result;
    }
    std::vector<std::string> shownNames() {
        std::vector<std::string> result;
        for (TimelineRow* row : sidebar.shownRows()) result.push_back(row->entry().url.filename());
        return result;
    }
    TimelineRow& rowOf(const fs::path& path) {
        TimelineRow* found = sidebar.row(path.native());
        if (!found) throw std::runtime_error("no row for " + path.native());
        return *found;
    }

    test::PinnedTimeZone zone{"Europe/Berlin"};
    VirtualScheduler scheduler;
    ManualWallClock clock;
    MemoryPreferences preferences;
    FileHistory history{preferences, scheduler, clock};
    test::FakeClipboard clipboard;
    test::FakeWorkspace workspace;
    HistorySidebar sidebar{history, scheduler, clock, clipboard, workspace};

    std::vector<fs::path> selected;
    std::vector<std::pair<Direction, std::vector<std::string>>> moves;
    std::vector<std::string> queries;
    int dismissals = 0;
    int openFiles = 0;
};

TEST_F(HistorySidebarTest, GroupsTheTimelineByAgeUnderCapitalTitles) {
    EXPECT_EQ(sidebar.listMode(), "empty");
    EXPECT_FALSE(sidebar.clearButton().get_visible());

    record("/docs/older.md", localTime(2024, 3, 1, 9, 0));
    record("/docs/month.md", localTime(2024, 5, 20, 9, 0));
    record("/docs/week.md", localTime(2024, 6, 8, 9, 0));
    record("/docs/yesterday.md", localTime(2024, 6, 11, 9, 0));
    record("/docs/today.md", localTime(2024, 6, 12, 14, 0));
    record("/docs/now.markdown", localTime(2024, 6, 12, 15, 0));

    EXPECT_EQ(sidebar.listMode(), "timeline");
    EXPECT_TRUE(sidebar.clearButton().get_visible());
    EXPECT_THAT(shownNames(),
                ElementsAre("now.markdown", "today.md", "yesterday.md", "week.md", "month.md", "older.md"));
    EXPECT_THAT(sidebar.shownGroupTitles(), ElementsAre("TODAY", "YESTERDAY", "LAST 7 DAYS", "LAST 30 DAYS", "OLDER"));

    TimelineRow& now = rowOf("/docs/now.markdown");
    EXPECT_EQ(now.nameLabel().get_text(), "now");
    EXPECT_EQ(now.subtitleLabel().get_text(), "Opened just now");
    EXPECT_EQ(now.folderLabel().get_text(), "docs");

    // A change of the timeline keeps the row widgets of the entries that stay.
    clock.advance(2min);
    history.recordOpen("/docs/today.md");
    EXPECT_EQ(&rowOf("/docs/now.markdown"), &now);
    EXPECT_EQ(now.subtitleLabel().get_text(), "Opened 2m ago");
    history.remove("/docs/now.markdown");
    EXPECT_EQ(sidebar.row("/docs/now.markdown"), nullptr);
    EXPECT_EQ(shownNames().front(), "today.md");
}

TEST_F(HistorySidebarTest, AgesAreSaidAgainWhenShownAndEveryMinuteOnScreen) {
    record("/docs/plan.md", localTime(2024, 6, 12, 15, 0));
    TimelineRow& row = rowOf("/docs/plan.md");
    EXPECT_EQ(row.subtitleLabel().get_text(), "Opened just now");

    // Hidden, the rows wait; shown, they say their age at once.
    clock.advance(5min);
    scheduler.advance(5min);
    EXPECT_EQ(row.subtitleLabel().get_text(), "Opened just now");
    Gtk::Window window;
    window.set_child(sidebar);
    window.present();
    test::iterateMainLoopUntil([&] { return sidebar.get_mapped(); }, std::chrono::seconds(5));
    EXPECT_EQ(row.subtitleLabel().get_text(), "Opened 5m ago");

    clock.advance(1min);
    scheduler.advance(HistorySidebar::subtitleRefreshInterval);
    EXPECT_EQ(row.subtitleLabel().get_text(), "Opened 6m ago");
}

// A promotion comes with the spring the navigation names: the promoted row is laid out at the top
// at once but drawn from where it was, and the rows it passed from above; a change without an
// animation moves them at once.
TEST_F(HistorySidebarTest, APromotionGlidesTheRowsItMovesAlongItsSpring) {
    record("/docs/a.md", localTime(2024, 6, 12, 14, 0));
    record("/docs/b.md", localTime(2024, 6, 12, 14, 1));
    record("/docs/c.md", localTime(2024, 6, 12, 14, 2));
    Gtk::Window window;
    window.set_child(sidebar);
    window.present();
    TimelineList& list = sidebar.list();
    const auto top = [&](const char* path) {
        graphene_point_t point;
        const graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
        return gtk_widget_compute_point(GTK_WIDGET(rowOf(path).gobj()), GTK_WIDGET(list.gobj()), &origin, &point)
                   ? point.y
                   : -1.0f;
    };
    ASSERT_TRUE(test::iterateMainLoopUntil([&] { return top("/docs/a.md") > top("/docs/c.md"); }, 5s));

    withAnimation(NavigationState::navigationPromotionAnimation, [&] { history.promote("/docs/a.md"); });
    ASSERT_TRUE(list.gliding());
    ASSERT_TRUE(test::iterateMainLoopUntil([&] { return top("/docs/a.md") < top("/docs/c.md"); }, 5s));
    EXPECT_GT(list.glideOffset(rowOf("/docs/a.md")), 0);  // drawn below its new place, on its way up
    EXPECT_LT(list.glideOffset(rowOf("/docs/c.md")), 0);
    EXPECT_TRUE(test::iterateMainLoopUntil([&] { return !list.gliding(); }, 10s));
    EXPECT_EQ(list.glideOffset(rowOf("/docs/a.md")), 0);

    history.promote("/docs/c.md");
    EXPECT_FALSE(list.gliding());
}

TEST_F(HistorySidebarTest, FilterShowsMatchesInStoredOrderOrNoMatches) {
    record("/home/notes/groceries.md", localTime(2024, 6, 1, 9, 0));
    record("/home/projects/Notes.md", localTime(2024, 6, 12, 9, 0));
    record("/home/archive-notes/deep/plan.md", localTime(2024, 6, 12, 10, 0));
    record("/home/src/README.md", localTime(2024, 6, 12, 11, 0));

    sidebar.setFilterQuery("note");
    EXPECT_EQ(sidebar.listMode(), "matches");
    EXPECT_TRUE(sidebar.filterFieldShown());  // filter text keeps the field in view
    // By name, by its folder, or by a folder further up.
    EXPECT_THAT(shownNames(), ElementsAre("plan.md", "Notes.md", "groceries.md"));
    EXPECT_TRUE(sidebar.shownGroupTitles().empty());
    EXPECT_FALSE(sidebar.noMatchesShown());

    sidebar.setFilterQuery("md");
    EXPECT_TRUE(shownNames().empty());
    EXPECT_TRUE(sidebar.noMatchesShown());

    sidebar.setFilterQuery("");
    EXPECT_FALSE(sidebar.filterFieldShown());
    EXPECT_EQ(shownNames().size(), 4u);
    EXPECT_FALSE(sidebar.noMatchesShown());

    // With an empty timeline a filter still says "No matches", and "Clear" stays away.
    history.clear();
    sidebar.setFilterQuery("x");
    EXPECT_EQ(sidebar.listMode(), "matches");
    EXPECT_TRUE(sidebar.noMatchesShown());
    EXPECT_FALSE(sidebar.clearButton().get_visible());
}

TEST_F(HistorySidebarTest, ArrowsWalkStoredOrderAndReturnOpensTheSelectionOrTheFirst) {
    record("/d/a.md", localTime(2024, 6, 10, 9, 0));
    record("/d/b.md", localTime(2024, 6, 12, 9, 0));
    // a.md refreshed in place: newest stamp, yet second in stored order until promoted; the
    // grouped display shows it first.
    record("/d/a.md", localTime(2024, 6, 12, 10, 0));
    sidebar.setSidebarHasFocus(true);
    GtkWidget* field = GTK_WIDGET(sidebar.filterField().gobj());

    EXPECT_TRUE(test::pressKeyOn(field, GDK_KEY_Down));
    EXPECT_TRUE(test::pressKeyOn(field, GDK_KEY_Up));
    EXPECT_FALSE(test::pressKeyOn(field, GDK_KEY_Down, GDK_SHIFT_MASK));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].first, Direction::forward);
    EXPECT_THAT(moves[0].second, ElementsAre("b.md", "a.md"));
    EXPECT_EQ(moves[1].first, Direction::backward);

    // Return without a selection opens the first visible entry, with one the selected entry,
    // with a selection that is not visible nothing.
    test::emit(GTK_WIDGET(sidebar.filterField().gobj()), "activate");
    sidebar.setSelectedSidebarID("/d/a.md");
    EXPECT_TRUE(rowOf("/d/a.md").hasSelectionMark());
    EXPECT_EQ(rowOf("/d/a.md").fill(), RowFill::selected);
    test::emit(GTK_WIDGET(sidebar.filterField().gobj()), "activate");
    sidebar.setFilterQuery("b");
    EXPECT_THAT(moves.size(), 2u);
    sidebar.setSelectedSidebarID("/d/a.md");
    test::emit(GTK_WIDGET(sidebar.filterField().gobj()), "activate");
    EXPECT_THAT(selected, ElementsAre("/d/b.md", "/d/a.md"));

    // The selection shows only in keyboard mode.
    sidebar.setFilterQuery("");
    sidebar.setSidebarHasFocus(false);
    EXPECT_FALSE(rowOf("/d/a.md").hasSelectionMark());
    // No hover pause comes from Return: only the timeline's own changes paused it.
}

TEST_F(HistorySidebarTest, FilterFocusFollowsKeyboardModeAndAClickAwayDismissesOnce) {
    record("/d/a.md", localTime(2024, 6, 12, 9, 0));
    Gtk::Window window;
    Gtk::Box box{Gtk::Orientation::HORIZONTAL, 0};
    Gtk::Button elsewhere{"elsewhere"};
    box.append(sidebar);
    box.append(elsewhere);
    window.set_child(box);
    window.present();
    const auto filterFocused = [&] {
        Gtk::Widget* focus = window.get_focus();
        return focus && (focus == &sidebar.filterField() || focus->is_ancestor(sidebar.filterField()));
    };

    sidebar.setSidebarHasFocus(true);
    EXPECT_TRUE(sidebar.filterFieldShown());
    EXPECT_TRUE(filterFocused());
    elsewhere.grab_focus();
    EXPECT_EQ(dismissals, 1);

    // Keyboard mode ending first takes the focus away without a dismissal.
    sidebar.setSidebarHasFocus(false);
    sidebar.setSidebarHasFocus(true);
    EXPECT_TRUE(filterFocused());
    sidebar.setSidebarHasFocus(false);
    EXPECT_FALSE(filterFocused());
    EXPECT_EQ(dismissals, 1);
    box.remove(sidebar);
}

TEST_F(HistorySidebarTest, NewestHoverPauseDecidesWhenHighlightingReturns) {
    record("/d/a.md", localTime(2024, 6, 12, 9, 0));
    record("/d/b.md", localTime(2024, 6, 12, 10, 0));
    scheduler.advance(1s);
    TimelineRow& a = rowOf("/d/a.md");
    a.onPointerEnter();
    EXPECT_EQ(sidebar.hoveredFile(), fs::path("/d/a.md"));
    EXPECT_EQ(a.fill(), RowFill::hovered);

    // Opening a.md from the sidebar as the window does it: the click (450 ms), the recording
    // (650 ms), the pane's new document (300 ms); 120 ms later the promotion (650 ms).
    sidebar.onSelect = [&](const fs::path& url) {
        history.recordOpen(url);
        sidebar.setPanes(url, std::nullopt, ActivePane::primary);
    };
    sidebar.row("/d/a.md")->activate();
    EXPECT_TRUE(sidebar.suppressHover());
    EXPECT_EQ(sidebar.hoveredFile(), std::nullopt);
    scheduler.advance(120ms);
    history.promote("/d/a.md");
    TimelineRow& b = rowOf("/d/b.md");
    b.onPointerEnter();  // slides under the pointer during the pause: stays unlit
    EXPECT_EQ(sidebar.hoveredFile(), std::nullopt);
    scheduler.advance(649ms);
    EXPECT_TRUE(sidebar.suppressHover());
    scheduler.advance(1ms);
    EXPECT_FALSE(sidebar.suppressHover());
    b.onPointerEnter();
    EXPECT_EQ(b.fill(), RowFill::hovered);
    // The open document's row never shows the hover fill.
    b.onPointerLeave();
    EXPECT_EQ(sidebar.hoveredFile(), std::nullopt);
    a.onPointerEnter();
    EXPECT_EQ(sidebar.hoveredFile(), fs::path("/d/a.md"));
    EXPECT_EQ(a.fill(), RowFill::none);
}

TEST_F(HistorySidebarTest, DropsOpenEveryMarkdownFileAndAreAlwaysAccepted) {
    test::TemporaryDirectory directory;
    const fs::path root = fs::canonical(directory.path());
    fs::create_directories(root / "folder.md");
    for (const char* name : {"one.md", "two.markdown", "shout.MD", "picture.png", "paper.pdf"}) {
        std::ofstream(root / name) << "x";
    }
    fs::create_symlink(root / "one.md", root / "link.md");
    // Paths that cannot be examined do not end the drop: a link loop, and (for a user other than
    // root) a file in a folder that may not be searched.
    fs::create_symlink(root / "loop.md", root / "loop.md");
    fs::create_directories(root / "locked");
    std::ofstream(root / "locked/inside.md") << "x";
    fs::permissions(root / "locked", fs::perms::none);
    const auto uri = [&](const char* name) { return "file://" + (root / name).native(); };
    GtkWidget* panel = GTK_WIDGET(sidebar.gobj());

    EXPECT_TRUE(test::dropOn(panel, {uri("one.md"), uri("two.markdown")}));
    EXPECT_TRUE(
        test::dropOn(panel, {uri("picture.png"), uri("folder.md"), "https://example.com/a.md", uri("paper.pdf")}));
    EXPECT_TRUE(test::dropOn(panel, {uri("shout.MD"), uri("link.md")}));
    EXPECT_TRUE(test::dropOn(panel, {}));
    EXPECT_TRUE(test::dropOn(panel, {uri("loop.md"), uri("locked/inside.md"), uri("two.markdown")}));
    fs::permissions(root / "locked", fs::perms::owner_all);
    EXPECT_THAT(selected, ElementsAre(root / "one.md", root / "two.markdown", root / "shout.MD", root / "one.md",
                                      root / "loop.md", root / "locked/inside.md", root / "two.markdown"));
}

TEST_F(HistorySidebarTest, ClearAsksFirstAndOnlyTheConfirmationClears) {
    record("/d/a.md", localTime(2024, 6, 12, 9, 0));
    Gtk::Window window;
    window.set_child(sidebar);
    window.present();
    test::emit(GTK_WIDGET(sidebar.clearButton().gobj()), "clicked");
    EXPECT_TRUE(sidebar.clearConfirmation().get_visible());
    EXPECT_TRUE(test::pressKeyOn(GTK_WIDGET(sidebar.clearConfirmation().gobj()), GDK_KEY_Escape));
    EXPECT_FALSE(sidebar.clearConfirmation().get_visible());
    EXPECT_EQ(history.files().size(), 1u);

    test::emit(GTK_WIDGET(sidebar.clearButton().gobj()), "clicked");
    test::emit(GTK_WIDGET(sidebar.cancelClearButton().gobj()), "clicked");
    EXPECT_FALSE(sidebar.clearConfirmation().get_visible());
    EXPECT_EQ(history.files().size(), 1u);

    test::emit(GTK_WIDGET(sidebar.clearButton().gobj()), "clicked");
    EXPECT_TRUE(test::pressKeyOn(GTK_WIDGET(sidebar.clearConfirmation().gobj()), GDK_KEY_Return));
    EXPECT_FALSE(sidebar.clearConfirmation().get_visible());
    EXPECT_TRUE(history.files().empty());
    EXPECT_EQ(sidebar.listMode(), "empty");
}

struct BadgeCase {
    const char* name;
    std::optional<fs::path> primary;
    std::optional<fs::path> split;
    ActivePane active;
    std::string aBadges, aBar;  // the row of /d/a.md
    std::string bBadges, bBar;  // the row of /d/b.md
};

class TimelineRowBadgeTest : public HistorySidebarTest, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(TimelineRowBadgeTest, BarsAndBadgesNameThePanes) {
    const BadgeCase& c = GetParam();
    record("/d/a.md", localTime(2024, 6, 12, 9, 0));
    record("/d/b.md", localTime(2024, 6, 12, 10, 0));
    sidebar.setPanes(c.primary, c.split, c.active);
    EXPECT_EQ(rowOf("/d/a.md").badges(), c.aBadges);
    EXPECT_EQ(rowOf("/d/a.md").indicator(), c.aBar);
    EXPECT_EQ(rowOf("/d/b.md").badges(), c.bBadges);
    EXPECT_EQ(rowOf("/d/b.md").indicator(), c.bBar);
}

INSTANTIATE_TEST_SUITE_P(
    HistorySidebar, TimelineRowBadgeTest,
    ::testing::Values(BadgeCase{"OnePane", "/d/a.md", std::nullopt, ActivePane::primary, "", "active", "", ""},
                      BadgeCase{"SplitActive", "/d/a.md", "/d/b.md", ActivePane::split, "1", "open", "2", "active"},
                      BadgeCase{"SameDocumentInBoth", "/d/a.md", "/d/a.md", ActivePane::primary, "12", "active", "",
                                ""},
                      // The window passes no split document for an empty split: no badges, primary active.
                      BadgeCase{"EmptySplit", "/d/a.md", std::nullopt, ActivePane::split, "", "active", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(HistorySidebarTest, RowMenuActsOnItsEntryAndFooterOpensFiles) {
    record("/d/a b.md", localTime(2024, 6, 12, 9, 0));
    record("/d/c.md", localTime(2024, 6, 12, 10, 0));
    // The row's menu items name these actions with the row's entry as their target.
    GtkWidget* panel = GTK_WIDGET(sidebar.gobj());
    EXPECT_TRUE(gtk_widget_activate_action(panel, "row.copy-path", "s", "/d/a b.md"));
    gtk_widget_activate_action(panel, "row.show-in-file-manager", "s", "/d/a b.md");
    EXPECT_THAT(clipboard.texts, ElementsAre("/d/a b.md"));
    EXPECT_THAT(workspace.revealedFiles, ElementsAre("/d/a b.md"));
    gtk_widget_activate_action(panel, "row.remove", "s", "/d/a b.md");
    EXPECT_THAT(names(history.files()), ElementsAre("c.md"));

    test::emit(GTK_WIDGET(sidebar.openFileButton().gobj()), "clicked");
    EXPECT_EQ(openFiles, 1);
}

TEST_F(HistorySidebarTest, ScreenReadersHearTheControlsAndTheRowsByName) {
    record("/e/plan.md", localTime(2024, 6, 11, 9, 0));
    record("/d/plan.md", localTime(2024, 6, 12, 9, 0));
    record("/e/plan.md", localTime(2024, 6, 12, 10, 0));  // promoted: still added after the others
    EXPECT_EQ(test::accessibleLabelMismatch(GTK_WIDGET(rowOf("/d/plan.md").gobj()), "plan, /d"), "");
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(rowOf("/d/plan.md").gobj())),
              GTK_ACCESSIBLE_ROLE_LIST_ITEM);
    EXPECT_EQ(test::accessibleLabelMismatch(GTK_WIDGET(sidebar.filterField().gobj()), "Filter timeline"), "");
    EXPECT_EQ(test::accessibleLabelMismatch(GTK_WIDGET(sidebar.openFileButton().gobj()), "Open File"), "");

    // Titles come before their rows, and rows in the order shown, as the list's children.
    history.recordOpen("/c/old.md");
    clock.set(localTime(2024, 6, 12, 11, 0));
    history.promote("/e/plan.md");
    std::vector<std::string> read;
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(sidebar.list().gobj())); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_LABEL(child)) read.push_back(gtk_label_get_text(GTK_LABEL(child)));
        if (auto* row = dynamic_cast<TimelineRow*>(Glib::wrap(child))) read.push_back(row->entry().url.string());
    }
    EXPECT_THAT(read, ElementsAre("TODAY", "/e/plan.md", "/c/old.md", "/d/plan.md"));

    // The document on screen is the selected row.
    sidebar.setPanes(fs::path("/d/plan.md"), std::nullopt, ActivePane::primary);
    const GLibPtr<char> selectedMismatch(gtk_test_accessible_check_state(GTK_ACCESSIBLE(rowOf("/d/plan.md").gobj()),
                                                                         GTK_ACCESSIBLE_STATE_SELECTED, TRUE));
    EXPECT_EQ(selectedMismatch.get(), nullptr) << selectedMismatch.get();
}

}  // namespace
}  // namespace inkwarden
