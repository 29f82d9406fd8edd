#pragma once

#include <string>

namespace inkwarden {

// The desktop's clipboard, as far as the application writes it. Interface-thread only.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces whatever the clipboard holds with text (UTF-8) as plain text.
    virtual void setText(const std::string& text) = 0;
};

}  // namespace inkwarden
