#include "InkwardenApp/Views/DisplayClipboard.h"

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>

namespace inkwarden {

void DisplayClipboard::setText(const std::string& text) {
    const Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default();
    if (!display) return;
    display->get_clipboard()->set_text(text);
}

}  // namespace inkwarden
