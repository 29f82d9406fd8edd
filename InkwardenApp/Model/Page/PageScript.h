#pragma once

#include <string_view>

namespace inkwarden {

// The modules of the script that runs in every document page (Resources/page-script/:
// highlighting, parted content, find, headings, reading keys, images, code blocks' copy buttons,
// pictures that follow the theme, footnote popovers, messages and the host's functions), joined in order and compiled in at build time.
std::string_view pageScriptModules();

// The script every document page runs: pageScriptModules(), then the reading keys of the table
// of shortcuts handed to them (Inkwarden.keys.bind). Made on the first call (thread-safe).
std::string_view pageScriptSource();

}  // namespace inkwarden
