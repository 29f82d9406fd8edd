#include "InkwardenApp/Views/Desktop/DisplayClipboard.h"

#include "InkwardenApp/Platform/DisplayText.h"

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>

namespace inkwarden {

void DisplayClipboard::setText(const std::string& text) {
    const Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default();
    if (!display) return;
    // GTK's text is UTF-8; a path that is not would fail its assertions and reach nobody.
    display->get_clipboard()->set_text(displayText(text));
}

}  // namespace inkwarden
