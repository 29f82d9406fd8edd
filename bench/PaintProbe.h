#pragma once

// Sees when a document page has been drawn: a probe evaluated into every page as it commits
// watches the article and, once its last paragraph changes, posts that paragraph's text after two
// animation frames, that is after a frame with it has been drawn.

#include "InkwardenApp/Platform/GLibPtr.h"
#include "support/MainLoop.h"

#include <webkit/webkit.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>

namespace inkwarden::bench {

using namespace std::chrono_literals;

constexpr const char* probeScript = R"js(
(function () {
    if (window.__benchmarkProbe) return;
    window.__benchmarkProbe = true;
    var last = null;
    function check() {
        var content = document.getElementById('content');
        var element = content && content.lastElementChild;
        var text = element ? element.textContent : null;
        if (text === null || text === last) return;
        last = text;
        requestAnimationFrame(function () {
            requestAnimationFrame(function () {
                window.webkit.messageHandlers.benchmarkPainted.postMessage(text);
            });
        });
    }
    new MutationObserver(check).observe(document, { childList: true, subtree: true });
    check();
})();
)js";

// Reports the last paragraph of the article of every page the view shows, once it is drawn.
class PaintProbe {
public:
    // Keeps view alive until the probe goes, so that the probe can always detach from it.
    explicit PaintProbe(WebKitWebView* view)
        : view_(retainObject(view)), manager_(retainObject(webkit_web_view_get_user_content_manager(view))) {
        webkit_user_content_manager_register_script_message_handler(manager_.get(), "benchmarkPainted", nullptr);
        g_signal_connect(manager_.get(), "script-message-received::benchmarkPainted", G_CALLBACK(onMessage), this);
        g_signal_connect(view_.get(), "load-changed", G_CALLBACK(onLoadChanged), this);
        install();
    }
    ~PaintProbe() {
        g_signal_handlers_disconnect_by_data(manager_.get(), this);
        g_signal_handlers_disconnect_by_data(view_.get(), this);
        webkit_user_content_manager_unregister_script_message_handler(manager_.get(), "benchmarkPainted", nullptr);
    }
    PaintProbe(const PaintProbe&) = delete;
    PaintProbe& operator=(const PaintProbe&) = delete;

    // Waits until the page has drawn a last paragraph reading text; the instant it was reported.
    std::chrono::steady_clock::time_point waitFor(const std::string& text, std::chrono::milliseconds bound = 120s) {
        if (!test::iterateMainLoopUntil([&] { return painted_.count(text) != 0; }, bound)) {
            std::cerr << "benchmark: \"" << text << "\" was never drawn\n";
            std::exit(1);
        }
        return painted_.at(text);
    }

    // Waits until the page has drawn any last paragraph at all, its first content; that instant.
    std::chrono::steady_clock::time_point waitForFirst(std::chrono::milliseconds bound = 120s) {
        if (!test::iterateMainLoopUntil([&] { return first_.has_value(); }, bound)) {
            std::cerr << "benchmark: nothing was ever drawn\n";
            std::exit(1);
        }
        return *first_;
    }

    // When the page drew a last paragraph reading text, if it has.
    std::optional<std::chrono::steady_clock::time_point> paintedAt(const std::string& text) const {
        const auto found = painted_.find(text);
        if (found == painted_.end()) return std::nullopt;
        return found->second;
    }

private:
    void install() {
        webkit_web_view_evaluate_javascript(view_.get(), probeScript, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        if (event == WEBKIT_LOAD_COMMITTED) static_cast<PaintProbe*>(self)->install();
    }
    static void onMessage(WebKitUserContentManager*, JSCValue* value, gpointer self) {
        const GLibPtr<char> text(jsc_value_to_string(value));
        auto* probe = static_cast<PaintProbe*>(self);
        const auto now = std::chrono::steady_clock::now();
        probe->painted_.emplace(text ? text.get() : "", now);
        if (text && *text.get() && !probe->first_) probe->first_ = now;
    }

    GLibPtr<WebKitWebView> view_;
    GLibPtr<WebKitUserContentManager> manager_;
    std::map<std::string, std::chrono::steady_clock::time_point> painted_;
    std::optional<std::chrono::steady_clock::time_point> first_;
};

}  // namespace inkwarden::bench
