#include "InkwardenApp/Views/InkwardenApp.h"

#include "InkwardenApp/Model/AppFonts.h"
#include "InkwardenApp/Model/CommandLine.h"
#include "InkwardenApp/Model/FileHistory.h"
#include "InkwardenApp/Model/NavigationState.h"
#include "InkwardenApp/Model/PerformanceMetrics.h"
#include "InkwardenApp/Model/Telemetry.h"
#include "InkwardenApp/Views/DesktopServices.h"

#include <adwaita.h>
#include <glibmm/main.h>
#include <gtkmm/init.h>

namespace inkwarden {

namespace {

// Without a session bus, registering as the unique instance would fail and end the program.
bool sessionBusReachable() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_error_free(error);
        return false;
    }
    g_object_unref(bus);
    return true;
}

}  // namespace

InkwardenApp::InkwardenApp() {
    Gtk::init_gtkmm_internals();
    auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_HANDLES_OPEN);
    if (!sessionBusReachable()) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
    application_ = Glib::wrap(GTK_APPLICATION(adw_application_new(applicationID, flags)));
    application_->signal_startup().connect(sigc::mem_fun(*this, &InkwardenApp::onStartup));
    application_->signal_activate().connect(sigc::mem_fun(*this, &InkwardenApp::onActivate));
    application_->signal_command_line().connect(sigc::mem_fun(*this, &InkwardenApp::onCommandLine), false);
    application_->signal_open().connect(sigc::mem_fun(*this, &InkwardenApp::onOpen));
    application_->signal_shutdown().connect([] {
        // A timeline change still waiting for its delayed save is written before the process goes.
        FileHistory::shared().flushPendingSave();
    });
}

InkwardenApp::~InkwardenApp() = default;

int InkwardenApp::run(int argc, char** argv) { return application_->run(argc, argv); }

void InkwardenApp::onStartup() {
    launchStart_ = Scheduler::main().now();
    configureTelemetry();
    registerAppFonts();
    AppearanceSettings::shared();  // applies the stored appearance
}

void InkwardenApp::presentWindow() {
    if (!window_) {
        window_ = std::make_unique<DocumentWindow>(NavigationState::shared(), AppearanceSettings::shared(),
                                                   DocumentPane::Services::shared(DesktopServices::shared().workspace));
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

void InkwardenApp::onActivate() { presentWindow(); }

int InkwardenApp::onCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine>& commandLine) {
    int argc = 0;
    char** argv = commandLine->get_arguments(argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    g_strfreev(argv);
    const std::string workingDirectory = commandLine->get_cwd();
    presentWindow();
    for (const std::filesystem::path& document : commandLineDocuments(arguments, workingDirectory)) {
        NavigationState::shared().open(document);
    }
    return 0;
}

void InkwardenApp::onOpen(const std::vector<Glib::RefPtr<Gio::File>>& files, const Glib::ustring&) {
    presentWindow();
    for (const auto& file : files) {
        const std::string path = file->get_path();
        if (!path.empty() && hasMarkdownExtension(path)) NavigationState::shared().open(path);
    }
}

}  // namespace inkwarden
