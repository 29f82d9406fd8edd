#pragma once

#include "InkwardenApp/Views/Desktop/ApplicationActiveWindow.h"
#include "InkwardenApp/Views/Desktop/DesktopWorkspace.h"
#include "InkwardenApp/Views/Desktop/DisplayClipboard.h"
#include "InkwardenApp/Views/Desktop/NativeFileDialog.h"

namespace inkwarden {

// The desktop side of the platform interfaces, one set for the whole process.
struct DesktopServices {
    DisplayClipboard clipboard;
    DesktopWorkspace workspace;
    NativeFileDialog fileDialog;
    ApplicationActiveWindow activeWindow;

    // Made on first use; needs GTK initialised before any of it is used. Built in
    // SharedInstances.cpp.
    static DesktopServices& shared();
};

}  // namespace inkwarden
