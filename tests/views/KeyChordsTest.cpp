#include "InkwardenApp/Views/KeyChords.h"
#include "support/CaseName.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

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

}  // namespace
}  // namespace inkwarden
