#include "InkwardenApp/Views/Window/OutlinePanel.h"

#include "support/MainLoop.h"
#include "views/ControllerEvents.h"
#include "views/GtkmmSetup.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

namespace inkwarden {
namespace {

using namespace std::chrono_literals;

std::vector<OutlineHeading> numberedHeadings(int count, int renamed = -1) {
    std::vector<OutlineHeading> headings;
    for (int i = 0; i < count; ++i) {
        headings.push_back({i % 10 == 0 ? 2 : 3, "Heading " + std::to_string(i) + (i == renamed ? " (renamed)" : "")});
    }
    return headings;
}

// A panel shown in a window of its own, recording what the reader chooses and when they leave.
class OutlinePanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::initializeGtkmm(); }

    OutlinePanelTest() {
        panel.onChoose = [this](std::size_t index) { chosen.push_back(index); };
        panel.onLeave = [this] { ++leaves; };
        window.set_default_size(OutlinePanel::idealWidth, 400);
        window.set_child(panel);
        window.present();
        settle();
    }
    ~OutlinePanelTest() override { window.destroy(); }

    static void settle() {
        test::iterateMainLoopUntil([] { return !g_main_context_pending(nullptr); }, 5s);
    }
    // Lets the window lay out and draw a few times over, so that anything the list would move
    // has moved.
    void drawFrames() {
        settle();
        int painted = 0;
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
        const gulong handler = g_signal_connect_swapped(
            clock, "after-paint", G_CALLBACK(+[](int* count) { ++*count; }), &painted);
        for (int frame = 1; frame <= 5; ++frame) {
            window.queue_draw();
            test::iterateMainLoopUntil([&] { return painted >= frame; }, 5s);
        }
        g_signal_handler_disconnect(clock, handler);
    }
    // Types text into the filter field and lets it report at once, as it does after a pause.
    void filter(const std::string& text) {
        panel.filterField().set_text(text);
        test::emit(GTK_WIDGET(panel.filterField().gobj()), "activate");
    }
    double listScroll() { return panel.list().get_vadjustment()->get_value(); }

    Gtk::Window window;
    OutlinePanel panel;
    std::vector<std::size_t> chosen;
    int leaves = 0;
};

// Typing narrows the list; Return takes the first heading that passes, by its index in the
// document; Down goes on to the list; Escape empties the field, then leaves the panel.
TEST_F(OutlinePanelTest, TheFilterNarrowsChoosesAndLetsGo) {
    panel.setHeadings({{1, "Guide"}, {2, "Install"}, {2, "Usage"}, {3, "Installing plugins"}});
    panel.focusFilter();

    filter("inst");
    EXPECT_EQ(panel.shownTexts(), (std::vector<std::string>{"Install", "Installing plugins"}));
    EXPECT_EQ(chosen, std::vector<std::size_t>{1});

    EXPECT_TRUE(test::pressKeyOn(GTK_WIDGET(panel.filterField().gobj()), GDK_KEY_Down));
    Gtk::Widget* focus = window.get_focus();
    EXPECT_TRUE(focus && (focus == &panel.list() || focus->is_ancestor(panel.list())));
    panel.choose(1);
    EXPECT_EQ(chosen, (std::vector<std::size_t>{1, 3}));

    filter("nothing like it");
    EXPECT_TRUE(panel.shownTexts().empty());
    EXPECT_FALSE(test::pressKeyOn(GTK_WIDGET(panel.filterField().gobj()), GDK_KEY_Down));

    g_signal_emit_by_name(panel.filterField().gobj(), "stop-search");
    EXPECT_EQ(panel.filterField().get_text(), "");
    EXPECT_EQ(panel.shownTexts().size(), 4u);
    EXPECT_EQ(leaves, 0);
    g_signal_emit_by_name(panel.filterField().gobj(), "stop-search");
    EXPECT_EQ(leaves, 1);
}

// A save that renames one heading of thousands changes that row only: the list keeps its scroll
// and the heading marked, and a filter keeps holding.
TEST_F(OutlinePanelTest, ASaveKeepsTheListWhereTheReaderLeftIt) {
    panel.setHeadings(numberedHeadings(5000));
    panel.markHeading(3000);
    ASSERT_TRUE(test::iterateMainLoopUntil([&] { return listScroll() > 0; }, 5s));
    drawFrames();
    const double scrolled = listScroll();

    panel.setHeadings(numberedHeadings(5000, 2999));
    drawFrames();
    EXPECT_EQ(listScroll(), scrolled);
    EXPECT_EQ(panel.markedHeading(), 3000);
    EXPECT_EQ(panel.shownTexts()[2999], "Heading 2999 (renamed)");

    filter("renamed");
    panel.setHeadings(numberedHeadings(5000, 17));
    EXPECT_EQ(panel.shownTexts(), std::vector<std::string>{"Heading 17 (renamed)"});
    EXPECT_EQ(panel.markedHeading(), 3000);

    // Headings that shrink below the mark drop it.
    filter("");
    panel.setHeadings(numberedHeadings(10));
    EXPECT_EQ(panel.markedHeading(), -1);
}

}  // namespace
}  // namespace inkwarden
