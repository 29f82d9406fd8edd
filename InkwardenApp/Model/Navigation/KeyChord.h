#pragma once

namespace inkwarden {

// The key presses the application reacts to itself, named after what the reader typed. The view
// layer turns a key value and modifier state into one of these in one place (keyChord), so that
// the key monitor, the find field and the sidebar's filter agree on what "Escape" or "Ctrl+W" is.
// Caps Lock and Num Lock never change the chord.
enum class KeyChord {
    other,           // anything not listed here
    questionMark,    // "?" alone, with Shift where the layout needs it for "?"
    slash,           // "/" alone, with Shift where the layout needs it for "/"
    escape,          // Escape without modifiers
    modifiedEscape,  // Escape with Shift, Ctrl, Alt or Super held
    returnKey,       // Return or keypad Enter without modifiers
    shiftReturn,     // Return or keypad Enter with Shift only
    up,              // Up arrow without modifiers
    down,            // Down arrow without modifiers
    controlW,        // Ctrl+W
    controlF,        // Ctrl+F
};

}  // namespace inkwarden
