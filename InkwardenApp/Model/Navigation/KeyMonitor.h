#pragma once

#include "InkwardenApp/Model/Navigation/KeyChord.h"
#include "InkwardenApp/Model/Navigation/NavigationState.h"

#include <array>
#include <vector>

namespace inkwarden {

// What the window's key monitor does with a key press before any widget or menu sees it: the
// help overlay's "?" and Escape, Ctrl+W, Ctrl+F, and the sidebar filter's slash and Escape. Its
// rules are a table tried in order; the first that matches decides.
class KeyMonitor {
public:
    // The monitor's own commands on the navigation state.
    enum class Command {
        none,
        toggleHelpOverlay,
        closeHelpOverlay,
        closeActive,
        toggleFindBar,  // the menu's Find, which needs an active document; the key is taken either way
        dismissSidebarFilter,
        focusSidebarFilter,
    };

    // Whether a key press goes on to the focused widget and the menus' accelerators.
    enum class Event { passedOn, swallowed };

    // What the monitor sees besides the key: typing means the keyboard focus is in an editable
    // text (a missing window counts as not typing).
    struct Situation {
        bool typing = false;
        bool helpOverlayShown = false;
        bool sidebarHasFocus = false;
    };

    struct Decision {
        Command command = Command::none;
        Event event = Event::passedOn;
        bool operator==(const Decision&) const = default;
    };

    // A condition a rule places on one part of the situation.
    enum class Require { any, yes, no };

    struct Rule {
        std::vector<KeyChord> chords;  // empty: any key
        Require typing = Require::any;
        Require helpOverlayShown = Require::any;
        Require sidebarHasFocus = Require::any;
        Command command = Command::none;
        Event event = Event::passedOn;
    };

    // The rules in the order they are tried.
    static const std::array<Rule, 8> rules;

    // The first rule that matches chord in situation decides; the last rule matches everything.
    static Decision decide(KeyChord chord, const Situation& situation);

    // Reads the situation's flags from nav, decides, carries out the command on nav and says
    // whether the key press is swallowed.
    static Event handle(KeyChord chord, bool typing, NavigationState& nav);

    // Carries out command on nav.
    static void perform(Command command, NavigationState& nav);
};

}  // namespace inkwarden
