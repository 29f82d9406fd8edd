#include "InkwardenApp/Model/Navigation/KeyMonitor.h"

#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "model/DesktopFakes.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace inkwarden {
namespace {

using Command = KeyMonitor::Command;
using Event = KeyMonitor::Event;

constexpr bool typing = true;
constexpr bool overlay = true;
constexpr bool sidebar = true;

struct KeyRow {
    std::string name;
    KeyChord chord;
    KeyMonitor::Situation situation;
    KeyMonitor::Decision expected;
};

void PrintTo(const KeyRow& row, std::ostream* out) { *out << row.name; }

class KeyMonitorDecides : public ::testing::TestWithParam<KeyRow> {};

TEST_P(KeyMonitorDecides, FirstMatchingRuleWins) {
    EXPECT_EQ(KeyMonitor::decide(GetParam().chord, GetParam().situation), GetParam().expected);
}

// Caps Lock never reaches these rows: the chord is the same with it (see the view tests of keyChord).
INSTANTIATE_TEST_SUITE_P(
    KeyMonitor, KeyMonitorDecides,
    ::testing::Values(
        KeyRow{
            "QuestionMarkTogglesOverlay", KeyChord::questionMark, {}, {Command::toggleHelpOverlay, Event::swallowed}},
        KeyRow{"QuestionMarkClosesOpenOverlay",
               KeyChord::questionMark,
               {!typing, overlay, !sidebar},
               {Command::toggleHelpOverlay, Event::swallowed}},
        KeyRow{"QuestionMarkWhileTypingReachesField", KeyChord::questionMark, {typing, !overlay, sidebar}, {}},
        KeyRow{"EscapeClosesOverlay",
               KeyChord::escape,
               {!typing, overlay, !sidebar},
               {Command::closeHelpOverlay, Event::swallowed}},
        KeyRow{"ShiftEscapeClosesOverlay",
               KeyChord::modifiedEscape,
               {!typing, overlay, !sidebar},
               {Command::closeHelpOverlay, Event::swallowed}},
        KeyRow{"ControlWWithOverlayPassedOn", KeyChord::controlW, {!typing, overlay, !sidebar}, {}},
        KeyRow{"ControlFWithOverlayReachesMenu", KeyChord::controlF, {!typing, overlay, !sidebar}, {}},
        KeyRow{"SlashWithOverlayPassedOn", KeyChord::slash, {!typing, overlay, !sidebar}, {}},
        KeyRow{"ControlWClosesPane", KeyChord::controlW, {}, {Command::closeActive, Event::swallowed}},
        KeyRow{"ControlWWhileTyping",
               KeyChord::controlW,
               {typing, !overlay, sidebar},
               {Command::closeActive, Event::swallowed}},
        KeyRow{"ControlFTogglesFind", KeyChord::controlF, {}, {Command::toggleFindBar, Event::swallowed}},
        KeyRow{"ControlFWhileTyping",
               KeyChord::controlF,
               {typing, !overlay, !sidebar},
               {Command::toggleFindBar, Event::swallowed}},
        KeyRow{"EscapeInFilterDismissesIt",
               KeyChord::escape,
               {typing, !overlay, sidebar},
               {Command::dismissSidebarFilter, Event::swallowed}},
        KeyRow{"ShiftEscapeInFilterPassedOn", KeyChord::modifiedEscape, {typing, !overlay, sidebar}, {}},
        KeyRow{"EscapeElsewherePassedOn", KeyChord::escape, {typing, !overlay, !sidebar}, {}},
        KeyRow{"SlashFocusesFilter", KeyChord::slash, {}, {Command::focusSidebarFilter, Event::swallowed}},
        KeyRow{"SlashInFocusedFilterTypes", KeyChord::slash, {typing, !overlay, sidebar}, {}},
        KeyRow{"SlashWithFilterFocusedNotTyping", KeyChord::slash, {!typing, !overlay, sidebar}, {}},
        KeyRow{"SlashInOtherFieldTypes", KeyChord::slash, {typing, !overlay, !sidebar}, {}},
        KeyRow{"ReturnPassedOn", KeyChord::returnKey, {}, {}}, KeyRow{"OtherKeyPassedOn", KeyChord::other, {}, {}}),
    inkwarden::test::CaseName());

class KeyMonitorHandles : public ::testing::Test {
protected:
    MemoryPreferences preferences;
    VirtualScheduler scheduler;
    ManualWallClock clock{std::chrono::system_clock::from_time_t(1'700'000'000)};
    FileHistory history{preferences, scheduler, clock};
    test::FakeClipboard clipboard;
    test::FakeWorkspace workspace;
    test::FakeFileDialog dialog;
    test::FakeActiveWindow window;
    NavigationState nav{history, scheduler, clipboard, workspace, dialog, window};
};

TEST_F(KeyMonitorHandles, QuestionMarkOpensAndEscapeClosesTheOverlay) {
    EXPECT_EQ(KeyMonitor::handle(KeyChord::questionMark, false, nav), Event::swallowed);
    EXPECT_TRUE(nav.showHelpOverlay());
    // Ctrl+W now goes past the monitor, which leaves the window and panes alone.
    EXPECT_EQ(KeyMonitor::handle(KeyChord::controlW, false, nav), Event::passedOn);
    EXPECT_EQ(window.closes, 0);
    EXPECT_EQ(KeyMonitor::handle(KeyChord::escape, false, nav), Event::swallowed);
    EXPECT_FALSE(nav.showHelpOverlay());
}

TEST_F(KeyMonitorHandles, ControlFWithoutDocumentIsTakenAndChangesNothing) {
    EXPECT_EQ(KeyMonitor::handle(KeyChord::controlF, false, nav), Event::swallowed);
    EXPECT_FALSE(nav.showFindBar());
    nav.open("/tmp/a.md");
    KeyMonitor::handle(KeyChord::controlF, false, nav);
    EXPECT_TRUE(nav.showFindBar());
    KeyMonitor::handle(KeyChord::controlF, true, nav);
    EXPECT_FALSE(nav.showFindBar());
}

TEST_F(KeyMonitorHandles, SlashShowsTheHiddenSidebarAndFocusesItsFilter) {
    nav.setShowSidebar(false);
    EXPECT_EQ(KeyMonitor::handle(KeyChord::slash, false, nav), Event::swallowed);
    EXPECT_TRUE(nav.showSidebar());
    EXPECT_TRUE(nav.sidebarHasFocus());
    nav.setSidebarFilterQuery("notes");
    EXPECT_EQ(KeyMonitor::handle(KeyChord::escape, true, nav), Event::swallowed);
    EXPECT_FALSE(nav.sidebarHasFocus());
    EXPECT_EQ(nav.sidebarFilterQuery(), "");
}

TEST_F(KeyMonitorHandles, ControlWOnEmptyPaneClosesTheWindow) {
    KeyMonitor::handle(KeyChord::controlW, false, nav);
    EXPECT_EQ(window.closes, 1);
}

}  // namespace
}  // namespace inkwarden
