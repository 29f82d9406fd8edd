#pragma once

#include <string_view>

namespace inkwarden {

// The script that runs in every document page (highlighting, link and scroll messages, keyboard
// navigation, find, theme and content replacement), compiled in from Resources/page-script.js.
std::string_view pageScriptSource();

}  // namespace inkwarden
