#include "InkwardenApp/Model/Page/PageScript.h"

#include "InkwardenApp/Model/Navigation/Shortcuts.h"

#include <string>

namespace inkwarden {

std::string_view pageScriptSource() {
    // The keys come from the same table as the shortcut card, so the card never lists a key that
    // the page reads differently.
    static const std::string script = std::string(pageScriptModules()) + "Inkwarden.keys.bind(" + pageKeyMap() + ");\n";
    return script;
}

}  // namespace inkwarden
