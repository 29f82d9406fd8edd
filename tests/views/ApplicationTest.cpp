#include "InkwardenApp/Platform/GLibPtr.h"
#include "support/MainLoop.h"
#include "support/ProcessTree.h"
#include "support/TemporaryDirectory.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readFile;
using test::TemporaryDirectory;
using test::writeFile;

constexpr const char* applicationID = "com.tarnbridge.Inkwarden";
constexpr const char* objectPath = "/com/tarnbridge/Inkwarden";

// Polls done() every 20 ms until it holds or bound has passed, running the main loop meanwhile.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const guint ticker = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    const bool held = test::iterateMainLoopUntil(done, bound);
    g_source_remove(ticker);
    return held;
}

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// The application as a person starts it: its own processes on the session bus of the test run,
// with a home of the test's own.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_getenv("DBUS_SESSION_BUS_ADDRESS") || !g_getenv("DISPLAY")) {
            GTEST_SKIP() << "needs a display and a session bus (scripts/test runs under xvfb-run and dbus-run-session)";
        }
        bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        ASSERT_TRUE(bus);
        ASSERT_FALSE(nameOwned()) << "another Inkwarden already runs on this bus";
        fs::create_directories(root / "config");
        fs::create_directories(root / "data");
        environment.reset(g_get_environ());
        // g_environ_setenv takes the array it is given and returns the one to keep.
        const auto setVariable = [this](const char* name, const char* value) {
            environment.reset(g_environ_setenv(environment.release(), name, value, TRUE));
        };
        setVariable("XDG_CONFIG_HOME", (root / "config").c_str());
        setVariable("XDG_DATA_HOME", (root / "data").c_str());
        setVariable("GTK_A11Y", "none");
        setVariable("GDK_BACKEND", "x11");
    }
    void TearDown() override {
        if (primary <= 0) return;
        // The instance's web and network processes end a moment after it and may still write to
        // its home meanwhile: the home goes once they have ended too.
        const std::set<pid_t> processes = test::processTree(primary);
        kill(primary, SIGTERM);
        waitpid(primary, nullptr, 0);
        EXPECT_TRUE(pollUntil([&] { return std::none_of(processes.begin(), processes.end(), test::processRuns); }, 30s))
            << "the instance's own processes outlived it";
    }

    std::vector<std::string> command(const std::vector<std::string>& arguments) const {
        std::vector<std::string> all{std::string(INKWARDEN_BIN_DIR) + "/inkwarden"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }
    static std::vector<char*> argv(std::vector<std::string>& arguments) {
        std::vector<char*> pointers;
        for (std::string& argument : arguments) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        return pointers;
    }
    // Runs the program to its end, in root as the working directory.
    Finished run(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = command(arguments);
        Finished finished;
        GLibPtr<char> out;
        GLibPtr<char> err;
        GLibPtr<GError> error;
        const bool ran = g_spawn_sync(root.c_str(), argv(all).data(), environment.get(), G_SPAWN_DEFAULT, nullptr,
                                      nullptr, out.out(), err.out(), &finished.status, error.out());
        if (!ran) {
            ADD_FAILURE() << error->message;
            return finished;
        }
        finished.out = out.get();
        finished.err = err.get();
        return finished;
    }
    // Starts the running instance and waits until it owns its name on the bus.
    void startPrimary(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = command(arguments);
        GLibPtr<GError> error;
        ASSERT_TRUE(g_spawn_async(root.c_str(), argv(all).data(), environment.get(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                  nullptr, &primary, error.out()))
            << error->message;
        ASSERT_TRUE(pollUntil([&] { return nameOwned(); }, 30s)) << "the first instance never registered";
    }
    bool nameOwned() const {
        const GLibPtr<GVariant> reply(g_dbus_connection_call_sync(
            bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", applicationID), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
        if (!reply) return false;
        gboolean owned = FALSE;
        g_variant_get(reply.get(), "(b)", &owned);
        return owned;
    }
    // Calls a method of the org.freedesktop.Application interface, as a file manager or the
    // desktop does.
    void callApplication(const char* method, GVariant* parameters) {
        GLibPtr<GError> error;
        const GLibPtr<GVariant> reply(
            g_dbus_connection_call_sync(bus.get(), applicationID, objectPath, "org.freedesktop.Application", method,
                                        parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, error.out()));
        if (!reply) ADD_FAILURE() << method << ": " << error->message;
    }
    // Waits for the first instance to end and returns its exit status.
    int waitForPrimary() {
        struct Exit {
            bool ended = false;
            int status = -1;
        } exit;
        g_child_watch_add(
            primary,
            [](GPid, gint status, gpointer data) {
                auto* result = static_cast<Exit*>(data);
                result->ended = true;
                result->status = status;
            },
            &exit);
        if (!test::iterateMainLoopUntil([&] { return exit.ended; }, 30s)) return -1;
        primary = 0;
        return WIFEXITED(exit.status) ? WEXITSTATUS(exit.status) : -1;
    }
    std::string fileURI(const std::string& name) const {
        const GLibPtr<char> uri(g_filename_to_uri((root / name).c_str(), nullptr, nullptr));
        return uri.get();
    }
    std::string timeline() const { return readFile(root / "config" / "inkwarden" / "preferences.json"); }

    TemporaryDirectory directory;
    const fs::path root = fs::canonical(directory.path());
    GLibPtr<GDBusConnection> bus;
    GLibPtr<char*> environment;
    GPid primary = 0;
};

TEST_F(ApplicationTest, HelpAndVersionAnswerWithoutAWindow) {
    const Finished version = run({"--version", "notes.md"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Inkwarden 0.1.0\n");
    const Finished help = run({"notes.md", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: inkwarden [FILE…]\n", 0), 0u) << help.out;
    EXPECT_FALSE(nameOwned());
}

TEST_F(ApplicationTest, SecondStartHandsItsFilesToTheRunningInstanceAndQuitSavesTheTimeline) {
    for (const char* name : {"first.md", "second.MD", "handed.txt", "handed.rst"}) writeFile(root / name, "# Doc\n");
    startPrimary({"first.md"});

    const Finished second = run({"second.MD", "missing.md", "--bogus"});
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.err.find("inkwarden: missing.md: No such file\n"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("inkwarden: --bogus: Unknown option, skipped\n"), std::string::npos) << second.err;

    // The file manager hands over two files; the one that is not Markdown is ignored.
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", fileURI("handed.rst").c_str());
    g_variant_builder_add(&uris, "s", fileURI("handed.txt").c_str());
    callApplication("Open", g_variant_new("(asa{sv})", &uris, nullptr));
    // Quit at once, well inside the timeline's delayed save: quitting writes it.
    callApplication("ActivateAction", g_variant_new("(sava{sv})", "quit", nullptr, nullptr));
    EXPECT_EQ(waitForPrimary(), 0);

    const std::string saved = timeline();
    for (const char* name : {"first.md", "second.MD", "handed.txt"}) {
        EXPECT_NE(saved.find(name), std::string::npos) << name << " missing from " << saved;
    }
    EXPECT_EQ(saved.find("handed.rst"), std::string::npos);
    EXPECT_EQ(saved.find("missing.md"), std::string::npos);
}

// Reads every accessible name of every application on the accessibility bus at address, as a
// screen reader does when it reviews a window; the names read, at most limit of them.
std::vector<std::string> readAccessibleNames(const std::string& address, std::size_t limit) {
    GLibPtr<GError> error;
    const GLibPtr<GDBusConnection> a11y(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                          | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
    std::vector<std::string> names;
    if (!a11y) {
        ADD_FAILURE() << "cannot reach the accessibility bus: " << error->message;
        return names;
    }
    // Every connection on the bus that has an accessible root is an application.
    std::vector<std::pair<std::string, std::string>> waiting;
    const GLibPtr<GVariant> owners(g_dbus_connection_call_sync(a11y.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                               "org.freedesktop.DBus", "ListNames", nullptr,
                                                               G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000,
                                                               nullptr, nullptr));
    if (!owners) {
        ADD_FAILURE() << "cannot list the accessibility bus's connections";
        return names;
    }
    GVariantIter* ownerIterator = nullptr;
    g_variant_get(owners.get(), "(as)", &ownerIterator);
    const char* connection = nullptr;
    while (g_variant_iter_loop(ownerIterator, "&s", &connection)) {
        if (connection[0] == ':') waiting.emplace_back(connection, "/org/a11y/atspi/accessible/root");
    }
    g_variant_iter_free(ownerIterator);
    std::size_t visited = 0;
    while (!waiting.empty() && visited++ < limit) {
        const auto [owner, path] = waiting.back();
        waiting.pop_back();
        const GLibPtr<GVariant> name(g_dbus_connection_call_sync(
            a11y.get(), owner.c_str(), path.c_str(), "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Name"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
            5000, nullptr, nullptr));
        if (name) {
            GVariant* boxed = nullptr;
            g_variant_get(name.get(), "(v)", &boxed);
            const GLibPtr<GVariant> value(boxed);
            if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) names.emplace_back(g_variant_get_string(value.get(), nullptr));
        }
        const GLibPtr<GVariant> children(g_dbus_connection_call_sync(
            a11y.get(), owner.c_str(), path.c_str(), "org.a11y.atspi.Accessible", "GetChildren", nullptr,
            G_VARIANT_TYPE("(a(so))"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
        if (!children) continue;
        GVariantIter* iterator = nullptr;
        g_variant_get(children.get(), "(a(so))", &iterator);
        const char* childOwner = nullptr;
        const char* childPath = nullptr;
        while (g_variant_iter_loop(iterator, "(&s&o)", &childOwner, &childPath)) waiting.emplace_back(childOwner, childPath);
        g_variant_iter_free(iterator);
    }
    return names;
}

// A name that is not UTF-8, read by a screen reader: GTK sends every label and accessible name
// over the accessibility bus as a GVariant string, which must be UTF-8; a name that reached GTK
// raw made the reader crash there.
TEST_F(ApplicationTest, ANameThatIsNotUTF8IsShownAndStoredUnderAScreenReadersEyes) {
    const GLibPtr<GVariant> address(g_dbus_connection_call_sync(
        bus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr));
    if (!address) GTEST_SKIP() << "no accessibility bus on this session bus (Debian's at-spi2-core)";
    const char* a11yAddress = nullptr;
    g_variant_get(address.get(), "(&s)", &a11yAddress);
    environment.reset(g_environ_setenv(environment.release(), "GTK_A11Y", "atspi", TRUE));
    const std::string badName = "\xff\xfe-bad.md";
    writeFile(root / "good.md", "# Good\n");
    writeFile(root / badName, "# Bad\n");
    startPrimary({"good.md"});

    const Finished second = run({badName});
    EXPECT_EQ(second.status, 0) << second.err;
    // The reader joins the accessibility bus a moment after its window appears.
    std::vector<std::string> names;
    const auto announced = [&] {
        names = readAccessibleNames(a11yAddress, 5000);
        return std::find(names.begin(), names.end(), "\xef\xbf\xbd\xef\xbf\xbd-bad") != names.end();
    };
    EXPECT_TRUE(pollUntil(announced, 20s))
        << "the timeline row is announced with U+FFFD for the bytes that are not UTF-8; read " << names.size();
    callApplication("ActivateAction", g_variant_new("(sava{sv})", "quit", nullptr, nullptr));
    EXPECT_EQ(waitForPrimary(), 0);

    // The entry keeps the file's real bytes, escaped in its URL.
    EXPECT_NE(timeline().find("%FF%FE-bad.md"), std::string::npos) << timeline();
}

}  // namespace
}  // namespace inkwarden
