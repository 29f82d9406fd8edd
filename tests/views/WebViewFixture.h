#pragma once

#include "InkwardenApp/Model/Page/PageInterface.h"
#include "InkwardenApp/Platform/GLibPtr.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <webkit/webkit.h>

namespace inkwarden::test {

// Keyboard modifiers held while a key is pressed; combine with |.
enum class KeyModifier : unsigned { none = 0, shift = 1, control = 2, alt = 4 };

constexpr KeyModifier operator|(KeyModifier a, KeyModifier b) {
    return static_cast<KeyModifier>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// One message that the page posted to a script message handler; json is the body as JSON text.
struct PageMessage {
    std::string channel;
    std::string json;
    bool operator==(const PageMessage&) const = default;
};

// What the page made of one key press or click, as seen after its own handlers ran.
struct PageEvent {
    std::string key;  // the key value of a key press, empty for a click
    bool defaultPrevented = false;
};

// The outcome of a script call that may fail, as the web view bridge sees it.
struct ScriptCallResult {
    bool ok = false;
    std::string json;   // the result as JSON when ok
    std::string error;  // the engine's message otherwise
};

// A real WebKit web view in a GTK window on the test display (Xvfb), set up the way the
// application sets up its document views: the highlighter and the page script injected as one
// user script at document end in the top frame, script message handlers for "openURL",
// "scrollPosition" and "paneActivated", the page shell loaded from a string. Every wait runs the
// GLib main loop until the engine reports back, with a bound; a wait that runs past its bound
// throws std::runtime_error naming what it waited for. Key presses and clicks go through the X
// server (XTest), so they reach the page through GTK and WebKit like a person's input; tests that
// use them share the display's focus and pointer and must not run in parallel with each other.
class WebViewFixture {
public:
    struct Options {
        bool highlighter = true;  // inject the highlighter ahead of the page script
        int width = 800;          // size of the window, and so of the page's viewport
        int height = 600;
        std::string baseURI = "file:///inkwarden-test/document/";  // base for relative links
    };

    static constexpr std::chrono::milliseconds defaultBound{10000};

    WebViewFixture();
    explicit WebViewFixture(Options options);
    // Drives webView, a view that the code under test set up itself (scripts, message handlers,
    // navigation policy), shown in the fixture's window inside content. The fixture adds no
    // handlers of its own, so messages() and cancelledNavigations() stay empty; call
    // installEventLog() once a page has loaded before pressing keys or clicking in it.
    WebViewFixture(GtkWidget* content, WebKitWebView* webView);
    WebViewFixture(GtkWidget* content, WebKitWebView* webView, Options options);
    ~WebViewFixture();
    WebViewFixture(const WebViewFixture&) = delete;
    WebViewFixture& operator=(const WebViewFixture&) = delete;

    // The web view and its window; the fixture keeps ownership.
    WebKitWebView* webView() const { return view; }
    GtkWindow* window() const { return windowWidget; }

    // Loads the application's page (buildPageHTML) around fragment, with themeAttribute on the
    // root element, and returns once the load has finished.
    void loadPage(std::string_view fragment, std::string_view themeAttribute = "");

    // Evaluates script in the page and returns its value as JSON ("null" for undefined); throws
    // when the script throws.
    std::string evaluate(std::string_view script, std::chrono::milliseconds bound = defaultBound);
    double evaluateNumber(std::string_view script);
    bool evaluateBool(std::string_view script);
    std::string evaluateString(std::string_view script);

    // Runs body as an async function in the page with the given string arguments bound to their
    // names, as the web view bridge calls the page; a failure is returned, not thrown.
    ScriptCallResult callAsync(std::string_view body,
                               const std::vector<std::pair<std::string, std::string>>& arguments = {},
                               std::chrono::milliseconds bound = defaultBound);

    // Runs the main loop until done() holds; throws after bound.
    void runUntil(const std::function<bool()>& done, std::string_view what,
                  std::chrono::milliseconds bound = defaultBound);
    // Waits until the JavaScript expression condition is true in the page, checking once per
    // animation frame.
    void waitFor(std::string_view condition, std::chrono::milliseconds bound = defaultBound);
    // Waits until the page's scroll position has stayed the same for a number of animation
    // frames, so that smooth scrolls have ended; returns that position.
    double waitForScrollToSettle(std::chrono::milliseconds bound = defaultBound);

    // Every message the page posted since the last clearMessages(), in arrival order.
    const std::vector<PageMessage>& messages() const { return received; }
    // The bodies of the messages on one channel, as JSON.
    std::vector<std::string> messagesOn(std::string_view channel) const;
    void clearMessages() { received.clear(); }
    // Returns once every message that the page posted before this call has arrived.
    void flushMessages();
    void waitForMessages(std::string_view channel, std::size_t count, std::chrono::milliseconds bound = defaultBound);

    // Addresses of link-activated navigations that the page let through; the fixture cancels
    // them, as the application does, so the page never leaves.
    const std::vector<std::string>& cancelledNavigations() const { return linkNavigations; }

    // Presses and releases the key with X keysym name keyName ("j", "G", "space", "comma",
    // "less"...) with modifiers held, and returns once the page has handled it. Shift is added
    // when the key's symbol needs it on the current keyboard layout.
    PageEvent pressKey(std::string_view keyName, KeyModifier modifiers = KeyModifier::none);
    // Presses and releases a key the same way for whatever widget of the window has the focus,
    // without moving the focus to the page and without waiting for anyone to handle it.
    void sendKey(std::string_view keyName, KeyModifier modifiers = KeyModifier::none);
    // Moves the pointer to the centre of the first element matching selector and presses and
    // releases mouse button (1 left, 2 middle, 3 right); returns once the page has seen the
    // release (for button 1, the click).
    PageEvent click(std::string_view selector, int button = 1);

    // Replaces Date.now, setTimeout and clearTimeout in the page by a clock that stands still
    // until advancePageClock moves it; timers then run in order of their due time.
    void installPageClock();
    void advancePageClock(std::chrono::milliseconds delta);

    // Starts recording key presses and clicks in the current page; loadPage does it itself.
    void installEventLog();

private:
    void showWindow(GtkWidget* content);
    void activateWindow();
    void focusForInput();
    void sendKeyEvents(std::string_view keyName, KeyModifier modifiers);
    std::size_t eventLogSize();
    PageEvent waitForEvent(std::size_t previousSize);

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void onScriptMessage(WebKitUserContentManager* manager, JSCValue* value, gpointer self);
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
    static gboolean onContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, gpointer self);

    // Script message handlers are told their channel only through the signal they are connected
    // to, so each channel gets its own connection and user data.
    struct Channel {
        WebViewFixture* fixture;
        const char* name;
    };

    Options options;
    Channel channels[PageInterface::messageChannels.size()];
    GtkWindow* windowWidget = nullptr;
    WebKitWebView* view = nullptr;
    GLibPtr<WebKitUserContentManager> contentManager;
    bool loadFinished = false;
    bool focused = false;
    std::vector<PageMessage> received;
    std::vector<std::string> linkNavigations;
};

}  // namespace inkwarden::test
