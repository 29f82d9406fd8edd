#pragma once

#include "InkwardenApp/Model/Navigation/KeyChord.h"

#include <gdkmm/enums.h>

namespace inkwarden {

// The chord of a key press from its key value and modifier state. Only Shift, Ctrl, Alt and
// Super count, so Caps Lock and Num Lock never change the answer; letters are compared in lower
// case. "?" and "/" are recognised by key value, so they follow the keyboard layout.
KeyChord keyChord(guint keyval, Gdk::ModifierType state);

}  // namespace inkwarden
