#include "InkwardenApp/Model/Navigation/Shortcuts.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>

namespace inkwarden {
namespace {

using enum Shortcut;

struct LabelRow {
    std::string name;
    Shortcut shortcut;
    std::string label;
};

void PrintTo(const LabelRow& row, std::ostream* out) { *out << row.name; }

class ShortcutLabel : public ::testing::TestWithParam<LabelRow> {};

TEST_P(ShortcutLabel, ReadsAsOnTheCardAndInTooltips) {
    EXPECT_EQ(shortcutLabel(GetParam().shortcut), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Shortcuts, ShortcutLabel,
    ::testing::Values(
        LabelRow{"ControlAndLetter", filterTimeline, "Ctrl+K"},
        LabelRow{"ControlShiftLetter", copyDocument, "Ctrl+Shift+C"},
        LabelRow{"ControlAltLetter", copyFilePath, "Ctrl+Alt+C"}, LabelRow{"ControlDigit", contentOnly, "Ctrl+1"},
        LabelRow{"ControlBracket", previousFile, "Ctrl+["}, LabelRow{"ControlSlash", toggleSidebar, "Ctrl+/"},
        LabelRow{"QuestionMark", toggleHelp, "?"}, LabelRow{"NamedKey", nextMatch, "Return"},
        LabelRow{"ShiftNamedKey", previousMatch, "Shift+Return"}, LabelRow{"ReadingLetter", scrollDown, "j"},
        LabelRow{"ReadingCapital", bottom, "G"}, LabelRow{"ReadingSymbolEitherShift", nextMainHeading, ">"},
        LabelRow{"ReadingSpace", pageDown, "Space"}, LabelRow{"ReadingShiftSpace", pageUp, "Shift+Space"},
        LabelRow{"ReadingKeyTwice", top, "g g"}),
    inkwarden::test::CaseName());

TEST(ShortcutsTest, TooltipsNameTheKeyInParentheses) {
    EXPECT_EQ(shortcutTooltip("Open File", open), "Open File (Ctrl+O)");
    EXPECT_EQ(shortcutTooltip("Previous Match", previousMatch), "Previous Match (Shift+Return)");
}

// A reading key left off the card would work without anyone learning of it; a key listed twice
// would say two things.
TEST(ShortcutsTest, TheCardListsEveryReadingKeyOnce) {
    std::multiset<Shortcut> listed;
    for (const ShortcutCardSection& section : shortcutCard()) {
        for (const ShortcutCardRow& row : section.rows) {
            EXPECT_FALSE(row.keys.empty()) << row.description;
            listed.insert(row.keys.begin(), row.keys.end());
        }
    }
    for (const ShortcutInfo& info : shortcuts) {
        EXPECT_LE(listed.count(info.shortcut), 1u) << shortcutLabel(info.shortcut);
        if (!info.pageKey.key.empty()) {
            EXPECT_EQ(listed.count(info.shortcut), 1u) << shortcutLabel(info.shortcut);
        }
    }
}

// Two menu commands on one key would leave one of them unreachable, and two reading keys that
// match the same key press would leave the page to pick one.
TEST(ShortcutsTest, NoKeyMeansTwoThingsWhereItIsRead) {
    std::map<std::string_view, MenuCommand> menuKeys;
    for (const MenuCommandInfo& info : menuCommands) {
        const std::string_view accelerator = menuAccelerator(info.command);
        if (accelerator.empty()) continue;
        const auto [known, added] = menuKeys.emplace(accelerator, info.command);
        EXPECT_TRUE(added) << accelerator << " is the key of two commands";
    }
    for (const ShortcutInfo& info : shortcuts) {
        // A key the monitor takes never reaches a menu accelerator, unless it is that command's.
        if (info.chord == KeyChord::other || info.command) continue;
        EXPECT_FALSE(menuKeys.contains(info.accelerator)) << info.accelerator;
    }

    const auto matches = [](ShiftKey shift, bool held) {
        return shift == ShiftKey::either || (shift == ShiftKey::down) == held;
    };
    for (const ShortcutInfo& one : shortcuts) {
        for (const ShortcutInfo& other : shortcuts) {
            if (&one == &other || one.pageKey.key.empty() || one.pageKey.key != other.pageKey.key) continue;
            for (const bool held : {false, true}) {
                EXPECT_FALSE(matches(one.pageKey.shift, held) && matches(other.pageKey.shift, held))
                    << "\"" << one.pageKey.key << "\" with Shift " << (held ? "held" : "up");
            }
        }
    }
}

}  // namespace
}  // namespace inkwarden
