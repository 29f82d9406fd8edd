/*
 * Turns a GDK key press into one of the KeyChord values. modifiersOf reduces the modifier state to
 * four classes, and keyChord lowers the key value and picks a chord for each known key, falling
 * back to KeyChord::other when the modifiers don't fit that key.
 */
#include "InkwardenApp/Views/Keyboard/KeyChords.h"

#include <gdk/gdk.h>

namespace inkwarden {

namespace {

enum class Modifiers { none, shift, control, other };

Modifiers modifiersOf(Gdk::ModifierType state) {
    using M = Gdk::ModifierType;
    // Masking keeps Caps Lock, Num Lock and other state bits out, so held compares only these
    // four.
    const M held = state & (M::SHIFT_MASK | M::CONTROL_MASK | M::ALT_MASK | M::SUPER_MASK);
    if (held == M{}) return Modifiers::none;
    if (held == M::SHIFT_MASK) return Modifiers::shift;
    if (held == M::CONTROL_MASK) return Modifiers::control;
    // Any mix, such as Ctrl+Shift, or Alt or Super alone, lands here and then matches no chord but
    // modifiedEscape.
    return Modifiers::other;
}

}  // namespace

KeyChord keyChord(guint keyval, Gdk::ModifierType state) {
    const Modifiers modifiers = modifiersOf(state);
    const bool plain = modifiers == Modifiers::none;
    // Layouts differ in whether "?" and "/" need Shift; the key value already says which it was.
    const bool plainOrShift = plain || modifiers == Modifiers::shift;
    // Lowering makes Caps Lock with Ctrl+w still give controlW, since Caps Lock turns the key
    // value into W.
    switch (gdk_keyval_to_lower(keyval)) {
        case GDK_KEY_question: return plainOrShift ? KeyChord::questionMark : KeyChord::other;
        case GDK_KEY_slash:
        case GDK_KEY_KP_Divide: return plainOrShift ? KeyChord::slash : KeyChord::other;
        case GDK_KEY_Escape: return plain ? KeyChord::escape : KeyChord::modifiedEscape;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            if (plain) return KeyChord::returnKey;
            // Ctrl+Return and any other modified Return yield other.
            return modifiers == Modifiers::shift ? KeyChord::shiftReturn : KeyChord::other;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up: return plain ? KeyChord::up : KeyChord::other;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down: return plain ? KeyChord::down : KeyChord::other;
        case GDK_KEY_w: return modifiers == Modifiers::control ? KeyChord::controlW : KeyChord::other;
        case GDK_KEY_f: return modifiers == Modifiers::control ? KeyChord::controlF : KeyChord::other;
        default: return KeyChord::other;
    }
}

}  // namespace inkwarden
