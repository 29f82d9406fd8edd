#include "InkwardenApp/Views/DocumentWindow.h"

#include "InkwardenApp/Platform/WallClock.h"
#include "model/DesktopFakes.h"
#include "support/TemporaryDirectory.h"
#include "views/GtkmmSetup.h"
#include "views/PageWait.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace inkwarden {
namespace {

namespace fs = std::filesystem;
using test::WebViewFixture;
using testing::TemporaryDirectory;
using testing::writeFile;

// The application's own widgets are not under test here, only the page's theme.
class IgnoredAppearance final : public Appearance {
public:
    void setColorScheme(ColorScheme) override {}
};

// The window's content on a navigation state of its own, with the desktop faked and the documents
// rendered by a render service of the test's own.
class ContentViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::initializeGtkmm(); }

    ContentViewTest() {
        writeFile(first, "# First\n\nThe first document.\n");
        writeFile(second, "# Second\n\nThe second document.\n");
    }

    DocumentPane::Services services() {
        return {service, workspace, Scheduler::main(), [](std::string_view, double, std::string_view) {}};
    }
    // Shows content in a window and waits for the primary pane's page to hold text.
    void showAndWaitFor(ContentView& content, const std::string& text) {
        page = std::make_unique<WebViewFixture>(GTK_WIDGET(content.gobj()), content.primaryPane()->webView().webView());
        waitForText(text);
    }
    void waitForText(const std::string& text) { test::waitForDocumentText(*page, text); }

    TemporaryDirectory directory;
    const fs::path first = fs::canonical(directory.path()) / "first.md";
    const fs::path second = fs::canonical(directory.path()) / "other" / "second.md";
    MemoryPreferences preferences;
    ManualWallClock clock{std::chrono::system_clock::from_time_t(1'700'000'000)};
    FileHistory history{preferences, Scheduler::main(), clock};
    testing::FakeClipboard clipboard;
    testing::FakeWorkspace workspace;
    testing::FakeFileDialog fileDialog;
    testing::FakeActiveWindow activeWindow;
    NavigationState nav{history, Scheduler::main(), clipboard, workspace, fileDialog, activeWindow};
    IgnoredAppearance ignoredAppearance;
    AppearanceSettings appearance{preferences, ignoredAppearance};
    DocumentRenderService service{Scheduler::main()};
    std::unique_ptr<WebViewFixture> page;
};

TEST_F(ContentViewTest, FollowsTheNavigationStateFromEmptyToDocumentsAndBack) {
    ContentView content(nav, appearance, services());
    EXPECT_EQ(content.primaryPane(), nullptr);
    EXPECT_EQ(content.titleLabel().get_text(), "Inkwarden");

    nav.open(first);
    ASSERT_NE(content.primaryPane(), nullptr);
    EXPECT_EQ(content.titleLabel().get_text(), "first");
    showAndWaitFor(content, "The first document.");
    DocumentPane* pane = content.primaryPane();

    // Find requests go to the pane; the pane closing its bar resets the request.
    nav.setShowFindBar(true);
    EXPECT_TRUE(pane->model().showFindBar());
    pane->model().dismissFind();
    EXPECT_FALSE(nav.showFindBar());
    EXPECT_FALSE(pane->model().showFindBar());

    appearance.setMode(AppearanceMode::dark);
    page->waitFor("document.documentElement.getAttribute('data-theme') === 'dark'");
    appearance.setMode(AppearanceMode::automatic);

    // Another document reuses the pane.
    nav.open(second);
    EXPECT_EQ(content.primaryPane(), pane);
    EXPECT_EQ(content.titleLabel().get_text(), "second");
    waitForText("The second document.");

    nav.closeActive();
    EXPECT_EQ(content.primaryPane(), nullptr);
    EXPECT_EQ(content.titleLabel().get_text(), "Inkwarden");
    page.reset();
}

bool pressInWindow(Gtk::Window& window, guint keyval, GdkModifierType modifiers) {
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(window.gobj()));
    gboolean handled = FALSE;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !handled; ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_EVENT_CONTROLLER_KEY(controller) &&
            gtk_event_controller_get_propagation_phase(controller) == GTK_PHASE_CAPTURE) {
            g_signal_emit_by_name(controller, "key-pressed", keyval, 0u, modifiers, &handled);
        }
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return handled;
}

TEST_F(ContentViewTest, WindowShortcutsActOnTheNavigationState) {
    DocumentWindow window(nav, appearance, services());
    EXPECT_EQ(window.get_title(), "Inkwarden");
    int width = 0;
    int height = 0;
    window.get_default_size(width, height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 700);

    // Without a document Ctrl+F and Ctrl+P are taken but do nothing.
    EXPECT_TRUE(pressInWindow(window, GDK_KEY_f, GDK_CONTROL_MASK));
    EXPECT_TRUE(pressInWindow(window, GDK_KEY_p, GDK_CONTROL_MASK));
    EXPECT_FALSE(nav.showFindBar());
    EXPECT_FALSE(nav.triggerPrint());
    EXPECT_TRUE(pressInWindow(window, GDK_KEY_o, GDK_CONTROL_MASK));
    EXPECT_EQ(fileDialog.shown, 1);
    fileDialog.choose(first);
    EXPECT_EQ(nav.currentURL(), first);

    EXPECT_TRUE(pressInWindow(window, GDK_KEY_F, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_LOCK_MASK)));
    EXPECT_TRUE(nav.showFindBar());
    EXPECT_TRUE(pressInWindow(window, GDK_KEY_f, GDK_CONTROL_MASK));
    EXPECT_FALSE(nav.showFindBar());
    // Other keys and other modifiers go on to the page.
    EXPECT_FALSE(pressInWindow(window, GDK_KEY_f, GdkModifierType{}));
    EXPECT_FALSE(pressInWindow(window, GDK_KEY_f, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK)));

    EXPECT_TRUE(pressInWindow(window, GDK_KEY_w, GDK_CONTROL_MASK));
    EXPECT_EQ(nav.currentURL(), std::nullopt);
    EXPECT_TRUE(pressInWindow(window, GDK_KEY_w, GDK_CONTROL_MASK));
    EXPECT_EQ(activeWindow.closes, 1);
}

}  // namespace
}  // namespace inkwarden
