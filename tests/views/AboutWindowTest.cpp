#include "InkwardenApp/Views/Window/AboutWindow.h"

#include "support/MainLoop.h"
#include "views/ControllerEvents.h"
#include "views/GtkmmSetup.h"

#include <gtest/gtest.h>

namespace inkwarden {
namespace {

using namespace std::chrono_literals;

class AboutWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::initializeGtkmm(); }

    // A click as the button reports it (activating it by keyboard would report it later).
    static void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

    // The panel's size once GTK has laid it out and the list has finished sliding.
    static std::pair<int, int> settledSize(Gtk::Window& window) {
        test::iterateMainLoopFor(400ms);
        return {window.get_width(), window.get_height()};
    }
};

TEST_F(AboutWindowTest, SecondRequestBringsTheSamePanelForward) {
    AboutPanel panel;
    panel.show(nullptr, nullptr);
    AboutWindow* first = panel.window();
    ASSERT_NE(first, nullptr);
    first->setShowAcknowledgments(true);
    panel.show(nullptr, nullptr);
    EXPECT_EQ(panel.window(), first);
    EXPECT_TRUE(panel.window()->showAcknowledgments());
}

TEST_F(AboutWindowTest, EscapeClosesThePanel) {
    AboutPanel panel;
    panel.show(nullptr, nullptr);
    ASSERT_TRUE(test::pressKeyOn(GTK_WIDGET(panel.window()->gobj()), GDK_KEY_Escape));
    test::dispatchPendingEvents();
    EXPECT_TRUE(panel.window() == nullptr || !panel.window()->is_visible());
}

TEST_F(AboutWindowTest, ClosedPanelReopensFolded) {
    AboutPanel panel;
    panel.show(nullptr, nullptr);
    click(panel.window()->acknowledgmentsButton());
    EXPECT_TRUE(panel.window()->showAcknowledgments());
    panel.window()->close();
    test::dispatchPendingEvents();
    panel.show(nullptr, nullptr);
    EXPECT_TRUE(panel.window()->is_visible());
    EXPECT_FALSE(panel.window()->showAcknowledgments());
    EXPECT_EQ(panel.window()->acknowledgmentsButton().get_label().raw(), "Acknowledgments");
}

TEST_F(AboutWindowTest, UnfoldingMakesThePanelTallerNotWider) {
    AboutPanel panel;
    panel.show(nullptr, nullptr);
    AboutWindow& window = *panel.window();
    EXPECT_FALSE(window.get_resizable());
    const auto [foldedWidth, foldedHeight] = settledSize(window);
    click(window.acknowledgmentsButton());
    EXPECT_EQ(window.acknowledgmentsButton().get_label().raw(), "Hide Acknowledgments");
    const auto [width, height] = settledSize(window);
    EXPECT_EQ(width, foldedWidth);
    EXPECT_GT(height, foldedHeight + 100);
    EXPECT_EQ(window.get_title().raw(), "About Inkwarden");
}

TEST(AboutWindowVersion, FallsBackWithoutAVersion) {
    EXPECT_EQ(AboutWindow::versionLine("0.1.0"), "Version 0.1.0");
    EXPECT_EQ(AboutWindow::versionLine(""), "Version 1.0.0");
}

}  // namespace
}  // namespace inkwarden
