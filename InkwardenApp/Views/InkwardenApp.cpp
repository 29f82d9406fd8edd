#include "InkwardenApp/Views/InkwardenApp.h"

#include "InkwardenApp/BuildSettings.h"
#include "InkwardenApp/Model/Diagnostics/PerformanceMetrics.h"
#include "InkwardenApp/Model/Diagnostics/Telemetry.h"
#include "InkwardenApp/Model/Files/DocumentHandover.h"
#include "InkwardenApp/Model/Files/FileHistory.h"
#include "InkwardenApp/Model/Navigation/NavigationState.h"
#include "InkwardenApp/Model/Page/AppFonts.h"
#include "InkwardenApp/Model/Page/ResourceBundle.h"
#include "InkwardenApp/Platform/GLibPtr.h"
#include "InkwardenApp/Platform/Graphics.h"
#include "InkwardenApp/Views/Desktop/DesktopServices.h"
#include "InkwardenApp/Views/Window/InterfaceStyle.h"

#include <adwaita.h>
#include <glibmm/main.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/init.h>

#include <filesystem>
#include <iostream>
#include <system_error>

namespace inkwarden {

namespace {

// Without a session bus, registering as the unique instance would fail and end the program.
bool sessionBusReachable() {
    const GLibPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    return static_cast<bool>(bus);
}

// The application icon ships in the resource bundle too, so that a build that was never
// installed shows it in the About panel and the window list.
void addBundledIcons() {
    const std::filesystem::path icons = resourceBundle().resourceBase() / "icons";
    if (std::error_code error; std::filesystem::is_directory(icons, error)) {
        Gtk::IconTheme::get_for_display(Gdk::Display::get_default())->add_search_path(icons.string());
    }
}

// Without a GPU GTK's GL renderer compiles its shaders with llvmpipe on the first frame, at every
// start in a new home (about 1 s cold on a 2-core machine, where the window's own frame is a few
// widgets). GTK's cairo renderer draws the same window without shaders. A renderer the user chose
// stays.
void preferCairoWithoutRenderNode() {
    if (g_getenv("GSK_RENDERER") || hasGPURenderNode()) return;
    g_setenv("GSK_RENDERER", "cairo", FALSE);
}

}  // namespace

InkwardenApp::InkwardenApp() = default;

// Made only once the command line asks for the application, so that --help and --version answer
// without connecting to the bus or setting up GTK.
void InkwardenApp::makeApplication() {
    preferCairoWithoutRenderNode();
    Gtk::init_gtkmm_internals();
    auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_HANDLES_OPEN);
    if (!sessionBusReachable()) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
    application_ = Glib::wrap(GTK_APPLICATION(adw_application_new(applicationID, flags)));
    application_->signal_startup().connect(sigc::mem_fun(*this, &InkwardenApp::onStartup));
    application_->signal_activate().connect(sigc::mem_fun(*this, &InkwardenApp::onActivate));
    application_->signal_command_line().connect(sigc::mem_fun(*this, &InkwardenApp::onCommandLine), false);
    // Connected to GApplication's own signal: gtkmm's would first wrap every file in a C++ object,
    // a noticeable pause when the desktop hands over tens of thousands.
    g_signal_connect(application_->gobj(), "open",
                     G_CALLBACK(+[](GApplication*, GFile** files, gint count, const gchar*, gpointer self) {
                         static_cast<InkwardenApp*>(self)->onOpen(files, count);
                     }),
                     this);
    application_->signal_shutdown().connect([this] {
        // Files still being checked are recorded, and a timeline change still waiting for its
        // delayed save is written, before the process goes.
        if (handover_) handover_->finish();
        FileHistory::shared().flushPendingSave();
    });
}

InkwardenApp::~InkwardenApp() = default;

int InkwardenApp::run(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLineRequest request = parseCommandLine(arguments);
    switch (request.kind) {
        case CommandLineRequest::Kind::help: std::cout << commandLineUsage(); return 0;
        case CommandLineRequest::Kind::version: std::cout << commandLineVersion(); return 0;
        case CommandLineRequest::Kind::service: {
            makeApplication();
            char* serviceArguments[] = {argv[0], const_cast<char*>("--gapplication-service"), nullptr};
            return application_->run(2, serviceArguments);
        }
        case CommandLineRequest::Kind::open: break;
    }
    // Only readable Markdown files reach GApplication, which would otherwise take its own options
    // from the command line; the running instance checks them again when it opens them.
    std::vector<std::string> forwarded = forwardedArguments(request, std::filesystem::current_path(), std::cerr);
    makeApplication();
    std::vector<char*> forwardedArgv{argv[0]};
    for (std::string& path : forwarded) forwardedArgv.push_back(path.data());
    forwardedArgv.push_back(nullptr);
    return application_->run(static_cast<int>(forwardedArgv.size()) - 1, forwardedArgv.data());
}

void InkwardenApp::onStartup() {
    launchStart_ = Scheduler::main().now();
    configureTelemetry();
    registerAppFonts();
    installInterfaceStyle();
    AppearanceSettings::shared();  // applies the stored appearance
    addBundledIcons();
    Gtk::Window::set_default_icon_name(applicationID);
    actions_ = std::make_unique<ApplicationActions>(
        *application_, NavigationState::shared(), AppearanceSettings::shared(), ZoomSettings::shared(),
        DesktopServices::shared().workspace, buildSettings::supportURL,
        ApplicationActions::Handlers{[this] { showAbout(); },
                                     [this] {
                                         if (!updates_) {
                                             updates_ = std::make_unique<UpdateDialog>(
                                                 Updater::shared(), DesktopServices::shared().workspace,
                                                 [this] { return window_.get(); });
                                         }
                                         updates_->check();
                                     },
                                     [this] { quit(); }});
    Updater::shared().start();
    handover_ = std::make_unique<DocumentHandover>(NavigationState::shared(), Scheduler::main());
}

void InkwardenApp::presentWindow() {
    if (!window_) {
        window_ = std::make_unique<DocumentWindow>(
            NavigationState::shared(), AppearanceSettings::shared(), ZoomSettings::shared(),
            DocumentPane::sharedServices(DesktopServices::shared().workspace, DesktopServices::shared().clipboard));
        application_->add_window(*window_);
        window_->signal_hide().connect([this] {
            // Released from the main loop, not from inside the window's own signal.
            Glib::signal_idle().connect_once([this] { window_.reset(); });
        });
    }
    window_->present();
    if (launchStart_) {
        const std::chrono::duration<double, std::milli> elapsed = Scheduler::main().now() - *launchStart_;
        launchStart_.reset();
        PerformanceMetrics::shared().record("app_launch_ms", elapsed.count(), "didFinishLaunching");
    }
}

void InkwardenApp::showAbout() { about_.show(application_.get(), window_.get()); }

void InkwardenApp::quit() {
    // Files handed over just before are opened while the window is still there to show them.
    if (handover_) handover_->finish();
    // Closing the windows lets each of them finish (a print in progress, the pane's watchers)
    // before the application's hold on the main loop ends; shutdown then saves the timeline.
    for (Gtk::Window* window : application_->get_windows()) window->close();
    application_->quit();
}

void InkwardenApp::onActivate() { presentWindow(); }

int InkwardenApp::onCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine>& commandLine) {
    int argc = 0;
    const GLibPtr<char*> argv(commandLine->get_arguments(argc));
    std::vector<std::string> arguments(argv.get() + 1, argv.get() + argc);
    // The second start that sent them returns once they are open: GApplication answers it when
    // the last reference to its command line goes.
    handover_->hand(std::move(arguments), commandLine->get_cwd(), [commandLine] {});
    // After the first slice, so that a new window is made with its document and starts reading it
    // while it is laid out and shown, instead of showing empty and reading afterwards.
    presentWindow();
    return 0;
}

void InkwardenApp::onOpen(GFile** files, int count) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // A file without a local path reaches the check as its address, and is skipped there.
        const GLibPtr<char> path(g_file_get_path(files[i]));
        const GLibPtr<char> address(path ? nullptr : g_file_get_uri(files[i]));
        paths.emplace_back(path ? path.get() : address.get());
    }
    handover_->hand(std::move(paths), "/");
    presentWindow();
}

}  // namespace inkwarden
