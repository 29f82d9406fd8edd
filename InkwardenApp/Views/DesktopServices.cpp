#include "InkwardenApp/Views/DesktopServices.h"

#include "InkwardenApp/Model/FileHistory.h"
#include "InkwardenApp/Model/NavigationState.h"

namespace inkwarden {

DesktopServices& DesktopServices::shared() {
    static DesktopServices services;
    return services;
}

NavigationState& NavigationState::shared() {
    static NavigationState state(FileHistory::shared(), Scheduler::main(), DesktopServices::shared().clipboard,
                                 DesktopServices::shared().workspace, DesktopServices::shared().fileDialog,
                                 DesktopServices::shared().activeWindow);
    return state;
}

}  // namespace inkwarden
