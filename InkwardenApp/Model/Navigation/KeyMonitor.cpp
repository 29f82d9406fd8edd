#include "InkwardenApp/Model/Navigation/KeyMonitor.h"

#include "InkwardenApp/Model/Navigation/MenuCommand.h"
#include "InkwardenApp/Model/Navigation/Shortcuts.h"

#include <algorithm>

namespace inkwarden {

namespace {

using Command = KeyMonitor::Command;
using Event = KeyMonitor::Event;
using Require = KeyMonitor::Require;

bool meets(Require requirement, bool value) {
    return requirement == Require::any || (requirement == Require::yes) == value;
}

bool matches(const KeyMonitor::Rule& rule, KeyChord chord, const KeyMonitor::Situation& situation) {
    const bool chordMatches =
        rule.chords.empty() || std::find(rule.chords.begin(), rule.chords.end(), chord) != rule.chords.end();
    return chordMatches && meets(rule.typing, situation.typing)
           && meets(rule.helpOverlayShown, situation.helpOverlayShown)
           && meets(rule.sidebarHasFocus, situation.sidebarHasFocus);
}

}  // namespace

// While the overlay is shown only its own keys are the monitor's: every other key, Ctrl+W and
// Ctrl+F included, reaches the widgets and the menus unchanged (the third rule). Ctrl+W and Ctrl+F
// are taken even while typing, so that a focused text field never closes or searches itself.
// Escape closes the overlay whatever modifier is held with it. Each key is the one the table of
// shortcuts gives the command.
const std::array<KeyMonitor::Rule, 8> KeyMonitor::rules = {{
    {{shortcutChord(Shortcut::toggleHelp)},
     Require::no,
     Require::any,
     Require::any,
     Command::toggleHelpOverlay,
     Event::swallowed},
    {{shortcutChord(Shortcut::closeHelp), KeyChord::modifiedEscape},
     Require::any,
     Require::yes,
     Require::any,
     Command::closeHelpOverlay,
     Event::swallowed},
    {{}, Require::any, Require::yes, Require::any, Command::none, Event::passedOn},
    {{shortcutChord(Shortcut::closePane)},
     Require::any,
     Require::any,
     Require::any,
     Command::closeActive,
     Event::swallowed},
    {{shortcutChord(Shortcut::find)},
     Require::any,
     Require::any,
     Require::any,
     Command::toggleFindBar,
     Event::swallowed},
    {{shortcutChord(Shortcut::dismissFilter)},
     Require::any,
     Require::any,
     Require::yes,
     Command::dismissSidebarFilter,
     Event::swallowed},
    {{shortcutChord(Shortcut::focusFilter)},
     Require::no,
     Require::any,
     Require::no,
     Command::focusSidebarFilter,
     Event::swallowed},
    {{}, Require::any, Require::any, Require::any, Command::none, Event::passedOn},
}};

KeyMonitor::Decision KeyMonitor::decide(KeyChord chord, const Situation& situation) {
    for (const Rule& rule : rules) {
        if (matches(rule, chord, situation)) return {rule.command, rule.event};
    }
    return {};
}

KeyMonitor::Event KeyMonitor::handle(KeyChord chord, bool typing, NavigationState& nav) {
    const Decision decision = decide(chord, {typing, nav.showHelpOverlay(), nav.sidebarHasFocus()});
    perform(decision.command, nav);
    return decision.event;
}

void KeyMonitor::perform(Command command, NavigationState& nav) {
    switch (command) {
        case Command::none: return;
        case Command::toggleHelpOverlay: nav.setShowHelpOverlay(!nav.showHelpOverlay()); return;
        case Command::closeHelpOverlay: nav.setShowHelpOverlay(false); return;
        case Command::closeActive: nav.closeActive(); return;
        case Command::toggleFindBar: performMenuCommand(MenuCommand::find, &nav); return;
        case Command::dismissSidebarFilter: nav.dismissSidebarFilter(); return;
        case Command::focusSidebarFilter: nav.focusSidebarFilter(); return;
    }
}

}  // namespace inkwarden
