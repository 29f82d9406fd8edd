#pragma once

#include "InkwardenApp/Model/Files/DocumentHandover.h"
#include "InkwardenApp/Model/Navigation/CommandLine.h"
#include "InkwardenApp/Platform/Scheduler.h"
#include "InkwardenApp/Views/Window/AboutWindow.h"
#include "InkwardenApp/Views/Window/ApplicationActions.h"
#include "InkwardenApp/Views/Window/DocumentWindow.h"
#include "InkwardenApp/Views/Window/UpdateDialog.h"

#include <giomm/applicationcommandline.h>
#include <gtkmm/application.h>

#include <memory>
#include <optional>

namespace inkwarden {

// The application: a libadwaita application with one document window. Start-up evaluates the
// telemetry switch, registers the interface fonts and applies the stored appearance before the
// first window; the command line's Markdown files are then opened together (DocumentHandover),
// the last one showing, and so are the files a second start or the desktop hands over later.
// Unique on the session bus where there is one, so that a second start hands its files to the
// running instance; without a bus every start is its own instance.
class InkwardenApp {
public:
    static constexpr const char* applicationID = "com.tarnbridge.Inkwarden";

    InkwardenApp();
    InkwardenApp(const InkwardenApp&) = delete;
    InkwardenApp& operator=(const InkwardenApp&) = delete;
    ~InkwardenApp();

    // Answers --help and --version, reports what of the command line it skips on error, and
    // otherwise runs the main loop (or hands the files to the running instance); returns the exit
    // status.
    int run(int argc, char** argv);

private:
    void makeApplication();
    void onStartup();
    void onActivate();
    int onCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine>& commandLine);
    void onOpen(GFile** files, int count);
    void presentWindow();
    void showAbout();
    void quit();

    Glib::RefPtr<Gtk::Application> application_;
    std::optional<TimePoint> launchStart_;
    std::unique_ptr<ApplicationActions> actions_;
    std::unique_ptr<DocumentHandover> handover_;
    std::unique_ptr<DocumentWindow> window_;
    AboutPanel about_;
    std::unique_ptr<UpdateDialog> updates_;
};

}  // namespace inkwarden
