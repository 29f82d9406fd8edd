#pragma once

#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "InkwardenApp/Views/Page/MarkdownWebViewWidget.h"
#include "model/DesktopFakes.h"
#include "views/GtkmmSetup.h"
#include "views/WebViewFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace inkwarden::test {

// A pane's web view on its own, on virtual time (its bound on the page's answers passes only when
// the test says so), with the desktop faked, and a fixture on its page.
class WidgetPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initializeGtkmm(); }

    // A new web view showing fragment, content as the renderer writes it.
    void showWidget(const std::string& fragment, AppearanceMode appearance) {
        page.reset();
        widget = std::make_unique<MarkdownWebViewWidget>(SharedText(fragment), std::nullopt, appearance, workspace,
                                                         clipboard, scheduler);
        page = std::make_unique<WebViewFixture>(GTK_WIDGET(widget->gobj()), widget->webView());
    }
    // The next content of the same page, as a save brings it.
    void showNext(const std::string& fragment) { widget->page().show(SharedText(fragment), std::nullopt); }

    void TearDown() override {
        page.reset();
        widget.reset();
    }

    VirtualScheduler scheduler;
    FakeWorkspace workspace;
    FakeClipboard clipboard;
    std::unique_ptr<MarkdownWebViewWidget> widget;
    std::unique_ptr<WebViewFixture> page;
};

}  // namespace inkwarden::test
