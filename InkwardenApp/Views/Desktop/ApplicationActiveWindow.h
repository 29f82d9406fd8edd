#pragma once

#include "InkwardenApp/Platform/ActiveWindow.h"

namespace inkwarden {

// The active window of the running GTK application.
class ApplicationActiveWindow final : public ActiveWindow {
public:
    void close() override;
};

}  // namespace inkwarden
