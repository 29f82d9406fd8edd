#pragma once

namespace inkwarden {

// The application's window that has the keyboard focus, as far as the model needs it.
// Interface-thread only.
class ActiveWindow {
public:
    virtual ~ActiveWindow() = default;

    // Closes the application's active window; nothing happens when the application has none.
    virtual void close() = 0;
};

}  // namespace inkwarden
