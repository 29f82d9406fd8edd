#pragma once

#include "views/WebViewFixture.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace inkwarden::test {

// Waits until condition holds in the document page shown by fixture's web view, across page
// loads: a page replaced while it is watched ends that wait with an error, and the wait starts
// again once the next page has loaded.
inline void waitForDocument(WebViewFixture& fixture, const std::string& condition) {
    const std::string guarded = "document.getElementById('content') !== null && (" + condition + ")";
    WebKitWebView* view = fixture.webView();
    fixture.runUntil([view] { return !webkit_web_view_is_loading(view); }, "the page to load");
    for (int attempt = 0;; ++attempt) {
        try {
            fixture.waitFor(guarded);
            return;
        } catch (const std::runtime_error&) {
            if (attempt == 5) throw;
            fixture.runUntil([view] { return !webkit_web_view_is_loading(view); }, "the next page to load");
        }
    }
}

// Waits until the document's article contains text.
inline void waitForDocumentText(WebViewFixture& fixture, const std::string& text) {
    waitForDocument(fixture,
                    "document.getElementById('content').textContent.indexOf(" + nlohmann::json(text).dump() + ") >= 0");
}

}  // namespace inkwarden::test
