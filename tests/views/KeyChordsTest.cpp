#include "InkwardenApp/Views/Keyboard/KeyChords.h"

#include "InkwardenApp/Model/Navigation/Shortcuts.h"
#include "InkwardenApp/Platform/GLibPtr.h"
#include "support/CaseName.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

using M = Gdk::ModifierType;

struct ChordRow {
    std::string name;
    guint keyval;
    M state;
    KeyChord expected;
};

void PrintTo(const ChordRow& row, std::ostream* out) { *out << row.name; }

class KeyChordOf : public ::testing::TestWithParam<ChordRow> {};

TEST_P(KeyChordOf, KeyValueAndModifiers) {
    EXPECT_EQ(keyChord(GetParam().keyval, GetParam().state), GetParam().expected);
}

constexpr M none{};
const M capsLock = M::LOCK_MASK;
// On X11, GDK passes Num Lock through as the raw Mod2 bit, which must not count either.
const M numLock = static_cast<M>(1 << 4);

INSTANTIATE_TEST_SUITE_P(
    KeyChords, KeyChordOf,
    ::testing::Values(
        ChordRow{"QuestionMarkWithShift", GDK_KEY_question, M::SHIFT_MASK, KeyChord::questionMark},
        ChordRow{"QuestionMarkOnLayoutWithoutShift", GDK_KEY_question, none, KeyChord::questionMark},
        ChordRow{"QuestionMarkWithCapsLock", GDK_KEY_question, M::SHIFT_MASK | capsLock, KeyChord::questionMark},
        ChordRow{"ControlShiftQuestionIsTheMenus", GDK_KEY_question, M::SHIFT_MASK | M::CONTROL_MASK, KeyChord::other},
        ChordRow{"Slash", GDK_KEY_slash, none, KeyChord::slash},
        ChordRow{"SlashWithShiftOnGermanLayout", GDK_KEY_slash, M::SHIFT_MASK, KeyChord::slash},
        ChordRow{"KeypadSlash", GDK_KEY_KP_Divide, numLock, KeyChord::slash},
        ChordRow{"ControlSlashIsTheMenus", GDK_KEY_slash, M::CONTROL_MASK, KeyChord::other},
        ChordRow{"Escape", GDK_KEY_Escape, none, KeyChord::escape},
        ChordRow{"EscapeWithCapsAndNumLock", GDK_KEY_Escape, capsLock | numLock, KeyChord::escape},
        ChordRow{"ShiftEscape", GDK_KEY_Escape, M::SHIFT_MASK, KeyChord::modifiedEscape},
        ChordRow{"ControlW", GDK_KEY_w, M::CONTROL_MASK, KeyChord::controlW},
        ChordRow{"ControlWWithCapsLock", GDK_KEY_W, M::CONTROL_MASK | capsLock, KeyChord::controlW},
        ChordRow{"ControlShiftW", GDK_KEY_W, M::CONTROL_MASK | M::SHIFT_MASK, KeyChord::other},
        ChordRow{"PlainW", GDK_KEY_w, none, KeyChord::other},
        ChordRow{"SuperW", GDK_KEY_w, M::SUPER_MASK, KeyChord::other},
        ChordRow{"ControlF", GDK_KEY_f, M::CONTROL_MASK, KeyChord::controlF},
        ChordRow{"ControlFWithCapsLock", GDK_KEY_F, M::CONTROL_MASK | capsLock, KeyChord::controlF},
        ChordRow{"ControlAltF", GDK_KEY_f, M::CONTROL_MASK | M::ALT_MASK, KeyChord::other},
        ChordRow{"Return", GDK_KEY_Return, none, KeyChord::returnKey},
        ChordRow{"ShiftReturn", GDK_KEY_Return, M::SHIFT_MASK, KeyChord::shiftReturn},
        ChordRow{"ShiftKeypadEnter", GDK_KEY_KP_Enter, M::SHIFT_MASK | numLock, KeyChord::shiftReturn},
        ChordRow{"ControlReturn", GDK_KEY_Return, M::CONTROL_MASK, KeyChord::other},
        ChordRow{"Up", GDK_KEY_Up, none, KeyChord::up}, ChordRow{"Down", GDK_KEY_Down, capsLock, KeyChord::down},
        ChordRow{"LetterJ", GDK_KEY_j, none, KeyChord::other}),
    inkwarden::test::CaseName());

// The parts of a label joined by "+", in order: GTK writes "Shift+Ctrl+C" where the table has
// "Ctrl+Shift+C".
std::vector<std::string> labelParts(const std::string& label) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t plus = label.find('+', from);
        parts.push_back(label.substr(from, plus - from));
        if (plus == std::string::npos) break;
        from = plus + 1;
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

// Every key of the table is one GTK reads (the menu installs them as accelerators), the label the
// card and the tooltips show names the key GTK reads, and the chord it makes is the one the key
// monitor and the find field wait for: a key the monitor should take that keyChord does not
// recognise would never reach it, and a menu key that keyChord turned into a monitor's chord
// would be taken before the menu saw it.
TEST(KeyChordsTest, EveryKeyOfTheShortcutTableIsTheChordTheTableNames) {
    for (const ShortcutInfo& info : shortcuts) {
        if (info.accelerator.empty()) continue;
        const std::string accelerator(info.accelerator);
        SCOPED_TRACE(accelerator);
        guint keyval = 0;
        GdkModifierType modifiers{};
        ASSERT_TRUE(gtk_accelerator_parse(accelerator.c_str(), &keyval, &modifiers));
        ASSERT_NE(keyval, 0u);
        const GLibPtr<char> gtkLabel(gtk_accelerator_get_label(keyval, modifiers));
        EXPECT_EQ(labelParts(shortcutLabel(info.shortcut)), labelParts(gtkLabel.get()));
        EXPECT_EQ(keyChord(keyval, static_cast<M>(modifiers)), info.chord);
    }
}

}  // namespace
}  // namespace inkwarden
