// The `inkwarden` command. It answers --help and --version itself, says what of the command line
// it skips, and hands the files to the reader that already runs in this session over D-Bus; only
// when none runs does it become the reader (inkwarden-reader, the GTK and WebKit program). Kept
// free of GTK and WebKit because loading them costs a new process far more than the handover
// itself.

#include "InkwardenApp/Model/Navigation/CommandLine.h"
#include "InkwardenApp/Platform/GLibPtr.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using inkwarden::GLibPtr;

constexpr const char* applicationID = "com.tarnbridge.Inkwarden";
constexpr const char* readerName = "inkwarden-reader";

// Beside this program in the build tree; in <prefix>/libexec once installed.
fs::path readerPath() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path directory = self.parent_path();
    for (const fs::path& candidate : {directory / readerName, directory.parent_path() / "libexec" / readerName}) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return directory / readerName;
}

// Becomes the reader, with the same process id, so that whoever started `inkwarden` waits on it.
[[noreturn]] void execReader(std::vector<std::string> arguments) {
    const fs::path reader = readerPath();
    std::vector<char*> argv{const_cast<char*>(reader.c_str())};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(reader.c_str(), argv.data());
    std::cerr << "inkwarden: cannot start " << reader.string() << ": " << std::strerror(errno) << "\n";
    std::exit(1);
}

bool readerRunning(GDBusConnection* bus) {
    const GLibPtr<GVariant> reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", applicationID), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

// Hands documents to the running reader as its own second start would; false when the reader
// went away in the meantime (this process then owns the name and must not keep it).
bool handOver(const std::string& program, std::vector<std::string> documents, int& status) {
    const GLibPtr<GApplication> application(
        g_application_new(applicationID, static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE)));
    if (!g_application_register(application.get(), nullptr, nullptr)) return false;
    if (!g_application_get_is_remote(application.get())) return false;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& document : documents) argv.push_back(document.data());
    argv.push_back(nullptr);
    status = g_application_run(application.get(), static_cast<int>(argv.size()) - 1, argv.data());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using inkwarden::CommandLineRequest;
    const CommandLineRequest request = inkwarden::parseCommandLine({argv + 1, argv + argc});
    switch (request.kind) {
        case CommandLineRequest::Kind::help: std::cout << inkwarden::commandLineUsage(); return 0;
        case CommandLineRequest::Kind::version: std::cout << inkwarden::commandLineVersion(); return 0;
        case CommandLineRequest::Kind::service: execReader({"--gapplication-service"});
        case CommandLineRequest::Kind::open: break;
    }
    std::vector<std::string> documents = inkwarden::forwardedArguments(request, fs::current_path(), std::cerr);
    // Held through the handover, so that the application registers on this shared connection
    // rather than opening another.
    const GLibPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (bus && readerRunning(bus.get())) {
        int status = 0;
        if (handOver(argv[0], documents, status)) return status;
    }
    // The documents are absolute paths by now, so the reader cannot take one for an option.
    execReader(documents);
}
