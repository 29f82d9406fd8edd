#include "InkwardenApp/Views/Page/MarkdownWebViewWidget.h"

#include "InkwardenApp/Model/Page/PageInterface.h"
#include "InkwardenApp/Model/Page/PageLibraries.h"
#include "InkwardenApp/Model/Page/PageScript.h"
#include "InkwardenApp/Model/Page/PageTemplate.h"
#include "InkwardenApp/Platform/GLibPtr.h"
#include "InkwardenApp/Platform/Graphics.h"
#include "InkwardenApp/Platform/HeapCallback.h"

#include <glibmm/main.h>
#include <webkit/webkit.h>

#include <array>
#include <utility>

namespace inkwarden {

namespace {

// The highlighter, then the page script: one user script for every page of the process, made on
// first use.
WebKitUserScript* pageUserScript() {
    static WebKitUserScript* const script = [] {
        std::string source = pageAssets().highlighterScript;
        source += "\n";
        source += pageScriptSource();
        return webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    }();
    return script;
}

std::string buildPage(std::string_view fragment, std::optional<AppearanceMode> theme) {
    return buildPageHTML(fragment, themeAttribute(theme));
}

ScriptMessageBody messageBody(JSCValue* value) {
    if (jsc_value_is_string(value)) {
        const GLibPtr<char> text(jsc_value_to_string(value));
        return std::string(text ? text.get() : "");
    }
    if (jsc_value_is_number(value)) return jsc_value_to_double(value);
    return std::monostate{};
}

// Context-menu entries that copy or select; every other entry (open, download, reload, back,
// inspect) would load something into the page or out of it.
bool keepsPageInPlace(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return true;
        default: return false;
    }
}

// Print settings and page setup kept across prints for the whole process, as the print dialog
// left them.
struct PrintSetup {
    GtkPrintSettings* settings = nullptr;
    GtkPageSetup* pageSetup = nullptr;
};

PrintSetup& sharedPrintSetup() {
    static PrintSetup setup;
    return setup;
}

gboolean runPrintDialog(gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    const GLibPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view));
    PrintSetup& setup = sharedPrintSetup();
    if (setup.settings) webkit_print_operation_set_print_settings(operation.get(), setup.settings);
    if (setup.pageSetup) webkit_print_operation_set_page_setup(operation.get(), setup.pageSetup);
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
    GtkWindow* parent = root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
    if (webkit_print_operation_run_dialog(operation.get(), parent) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        g_set_object(&setup.settings, webkit_print_operation_get_print_settings(operation.get()));
        g_set_object(&setup.pageSetup, webkit_print_operation_get_page_setup(operation.get()));
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

struct MarkdownWebViewWidget::Signals {
    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<MarkdownWebViewWidget*>(data);
        if (event == WEBKIT_LOAD_STARTED) self->loadFailed_ = false;
        if (event == WEBKIT_LOAD_COMMITTED) self->reportWhenReady();
        if (event != WEBKIT_LOAD_FINISHED) return;
        // A load that another load replaced ends with a failure and then "finished"; only a page
        // that really finished loading counts.
        if (std::exchange(self->loadFailed_, false)) return;
        self->page_->didFinishNavigation();
    }

    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, const char*, GError*, gpointer data) {
        static_cast<MarkdownWebViewWidget*>(data)->loadFailed_ = true;
        return TRUE;  // no error page either: the page stays the bridge's own
    }

    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* self = static_cast<MarkdownWebViewWidget*>(data);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const NavigationType navigationType =
            webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED
                ? NavigationType::linkActivated
                : NavigationType::other;
        const NavigationPolicy policy = self->page_->decidePolicy(navigationType, uri ? uri : "");
        // The page never opens windows of its own; a link meant for one has been answered above.
        if (policy == NavigationPolicy::allow && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }

    static void webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        auto* self = static_cast<MarkdownWebViewWidget*>(data);
        self->loadFailed_ = false;
        self->answerDeadline_.cancel();
        self->probing_ = false;
        self->probeAgain_ = false;
        ++self->probeSerial_;
        self->page_->webContentProcessDidTerminate();
    }

    static gboolean contextMenu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
        const GLibPtr<GList> items(g_list_copy(webkit_context_menu_get_items(menu)));
        for (GList* item = items.get(); item; item = item->next) {
            auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
            if (webkit_context_menu_item_is_separator(entry)) continue;
            if (!keepsPageInPlace(webkit_context_menu_item_get_stock_action(entry))) {
                webkit_context_menu_remove(menu, entry);
            }
        }
        bool anything = false;
        for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
            anything =
                anything || !webkit_context_menu_item_is_separator(static_cast<WebKitContextMenuItem*>(item->data));
        }
        return anything ? FALSE : TRUE;  // TRUE: no menu at all
    }

    template <std::size_t channel>
    static void scriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
        static_cast<MarkdownWebViewWidget*>(data)->page_->didReceiveScriptMessage(
            PageInterface::messageChannels[channel], messageBody(value));
    }
};

MarkdownWebViewWidget::MarkdownWebViewWidget(SharedText html, std::optional<std::filesystem::path> folder,
                                             AppearanceMode mode, Workspace& workspace, Clipboard& clipboard,
                                             Scheduler& scheduler)
    : Gtk::Box(Gtk::Orientation::VERTICAL), scheduler_(scheduler) {
    contentManager_.reset(webkit_user_content_manager_new());
    webkit_user_content_manager_add_script(contentManager_.get(), pageUserScript());

    const GLibPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_fullscreen(settings.get(), FALSE);
    // Composited through GL, every new page waits about 0.2 s for its first frames where GL runs in
    // software, and a start for a second more; the engine draws the same page on the CPU sooner.
    static const bool gpu = hasGPURenderNode();
    if (!gpu) webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webView_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "user-content-manager", contentManager_.get(), "settings", settings.get(), nullptr))));
    WebKitWebView* webView = webView_.get();
    // Transparent until the page paints, so that the window shows through instead of white.
    const GdkRGBA transparent{0, 0, 0, 0};
    webkit_web_view_set_background_color(webView, &transparent);
    gtk_widget_set_hexpand(GTK_WIDGET(webView), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(webView), TRUE);
    gtk_box_append(GTK_BOX(gobj()), GTK_WIDGET(webView));

    g_signal_connect(webView, "load-changed", G_CALLBACK(Signals::loadChanged), this);
    g_signal_connect(webView, "load-failed", G_CALLBACK(Signals::loadFailed), this);
    g_signal_connect(webView, "decide-policy", G_CALLBACK(Signals::decidePolicy), this);
    g_signal_connect(webView, "web-process-terminated", G_CALLBACK(Signals::webProcessTerminated), this);
    g_signal_connect(webView, "context-menu", G_CALLBACK(Signals::contextMenu), this);

    // Tab past the page's last link gives the keyboard to a text view that WebKit keeps inside the
    // web view, unseen: the reading keys then went nowhere (it counts as typing) and Tab never
    // came back out. The page takes the keyboard back, as if Tab had wrapped around it.
    signal_map().connect([this] {
        GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(webView_.get()));
        if (!root || focusWatch_) return;
        focusWatchRoot_ = GTK_WIDGET(root);
        focusWatch_ = g_signal_connect_swapped(
            root, "notify::focus-widget",
            G_CALLBACK(+[](gpointer data) { static_cast<MarkdownWebViewWidget*>(data)->keepFocusOnPage(); }), this);
    });
    signal_unmap().connect([this] { stopWatchingFocus(); });

    page_ = std::make_unique<DocumentPage>(static_cast<WebPage&>(*this), workspace, clipboard, scheduler, buildPage,
                                           std::move(html), std::move(folder), mode);

    // Registered after the page object exists, since a message may arrive as soon as a page runs.
    const auto handlers = []<std::size_t... channel>(std::index_sequence<channel...>) {
        return std::array<GCallback, sizeof...(channel)>{G_CALLBACK(Signals::scriptMessage<channel>)...};
    }(std::make_index_sequence<PageInterface::messageChannels.size()>());
    for (std::size_t i = 0; i < PageInterface::messageChannels.size(); ++i) {
        webkit_user_content_manager_register_script_message_handler(contentManager_.get(),
                                                                    PageInterface::messageChannels[i], nullptr);
        g_signal_connect(contentManager_.get(),
                         (std::string("script-message-received::") + PageInterface::messageChannels[i]).c_str(),
                         handlers[i], this);
    }
}

void MarkdownWebViewWidget::stopWatchingFocus() {
    if (focusWatch_) g_signal_handler_disconnect(focusWatchRoot_, focusWatch_);
    focusWatch_ = 0;
    focusWatchRoot_ = nullptr;
}

void MarkdownWebViewWidget::keepFocusOnPage() {
    GtkWidget* page = GTK_WIDGET(webView_.get());
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(focusWatchRoot_));
    if (!focus || focus == page || !gtk_widget_is_ancestor(focus, page)) return;
    // Not from inside the notification that the focus is moving.
    Glib::signal_idle().connect_once(
        sigc::track_obj([this] { gtk_widget_grab_focus(GTK_WIDGET(webView_.get())); }, *this));
}

MarkdownWebViewWidget::~MarkdownWebViewWidget() {
    stopWatchingFocus();
    answerDeadline_.cancel();
    // A dialog not started yet would open for a pane that is gone.
    if (pendingPrint_) g_source_destroy(pendingPrint_.get());
    g_signal_handlers_disconnect_by_data(webView_.get(), this);
    g_signal_handlers_disconnect_by_data(contentManager_.get(), this);
    page_.reset();
    if (loadMark_) webkit_user_script_unref(loadMark_);
}

void MarkdownWebViewWidget::evaluateLibraries(PageLibraries libraries) {
    if (libraries.math && !pageLibraries_.math) {
        const std::string_view source = mathLibrarySource();
        webkit_web_view_evaluate_javascript(webView_.get(), source.data(), static_cast<gssize>(source.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        pageLibraries_.math = true;
    }
    if (libraries.diagrams && !pageLibraries_.diagrams) {
        const std::string_view source = diagramLibrarySource();
        webkit_web_view_evaluate_javascript(webView_.get(), source.data(), static_cast<gssize>(source.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        pageLibraries_.diagrams = true;
    }
}

void MarkdownWebViewWidget::addLibrariesAfterFirstFrame() {
    if (!loadLibraries_.any()) return;
    static constexpr std::string_view body = "return afterNextFrame();";
    const AsyncCallback framed = asyncCallback(
        [this, alive = std::weak_ptr<int>(alive_), load = loadSerial_](GObject* source, GAsyncResult* result) {
            GLibPtr<GError> error;
            const GLibPtr<JSCValue> value(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
            if (alive.expired() || load != loadSerial_ || error) return;
            evaluateLibraries(loadLibraries_);
        });
    webkit_web_view_call_async_javascript_function(webView_.get(), body.data(), static_cast<gssize>(body.size()),
                                                   nullptr, nullptr, nullptr, nullptr, framed.function, framed.data);
}

void MarkdownWebViewWidget::addLibrariesFor(const std::vector<Argument>& arguments) {
    for (const auto& [name, value] : arguments) {
        // Evaluated before the call that brings the content: the engine runs both in the order sent.
        if (name == "html") evaluateLibraries(librariesIn(value));
    }
}

void MarkdownWebViewWidget::loadHTML(const std::string& html, const std::string& baseURI) {
    loadLibraries_ = librariesIn(html);
    pageLibraries_ = {};
    if (loadMark_) {
        webkit_user_content_manager_remove_script(contentManager_.get(), loadMark_);
        webkit_user_script_unref(loadMark_);
    }
    const std::string mark = "var inkwardenPageLoad = " + std::to_string(++loadSerial_) + ";";
    loadMark_ = webkit_user_script_new(mark.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_.get(), loadMark_);
    webkit_web_view_load_html(webView_.get(), html.c_str(), baseURI.c_str());
    // The new page answers by reporting itself ready; probes of the page it replaces no longer count.
    awaitingLoad_ = true;
    probing_ = false;
    probeAgain_ = false;
    ++probeSerial_;
    answerDeadline_ = scheduler_.after(DocumentPage::answerBound, [this] { stoppedAnswering(); });
}

void MarkdownWebViewWidget::expectAnswer() {
    if (awaitingLoad_) return;  // the load's own bound covers what waits for it
    if (probing_) {
        probeAgain_ = true;
        return;
    }
    probe();
}

void MarkdownWebViewWidget::probe() {
    // Answered once the page has run a frame after everything sent before: a layout that never
    // ends holds the frame. A page that is not shown draws no frames and answers after a second.
    static constexpr std::string_view body =
        "await new Promise(function (resolve) {\n"
        "    requestAnimationFrame(function () { setTimeout(resolve, 0); });\n"
        "    setTimeout(resolve, 1000);\n"
        "});\n"
        "return 0;";
    probing_ = true;
    if (!answerDeadline_.pending()) {
        answerDeadline_ = scheduler_.after(DocumentPage::answerBound, [this] { stoppedAnswering(); });
    }
    const AsyncCallback answered = asyncCallback(
        [this, alive = std::weak_ptr<int>(alive_), serial = probeSerial_](GObject* source, GAsyncResult* result) {
            GLibPtr<GError> error;
            const GLibPtr<JSCValue> value(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
            if (alive.expired() || serial != probeSerial_) return;
            // Any answer, a failure too, comes from a process that is not stuck.
            probing_ = false;
            answerDeadline_.cancel();
            if (std::exchange(probeAgain_, false)) probe();
        });
    webkit_web_view_call_async_javascript_function(webView_.get(), body.data(), static_cast<gssize>(body.size()),
                                                   nullptr, nullptr, nullptr, nullptr, answered.function,
                                                   answered.data);
}

void MarkdownWebViewWidget::stoppedAnswering() {
    // The engine then reports the process gone, and the page object shows the notice.
    page_->pageStoppedAnswering();
    webkit_web_view_terminate_web_process(webView_.get());
}

void MarkdownWebViewWidget::reportWhenReady() {
    // The page script is injected right after the parser's DOMContentLoaded, in the same task: a
    // task queued after that event finds it in place. Images and other loads that hold back the
    // end of the whole load (a remote image can take minutes) are not waited for.
    static constexpr std::string_view body =
        "if (document.readyState === 'loading') {\n"
        "    await new Promise(function (resolve) {\n"
        "        document.addEventListener('DOMContentLoaded', resolve, { once: true });\n"
        "    });\n"
        "}\n"
        "await new Promise(function (resolve) { setTimeout(resolve, 0); });\n"
        "return typeof inkwardenPageLoad === 'number' ? inkwardenPageLoad : -1;";
    const AsyncCallback finished =
        asyncCallback([this, alive = std::weak_ptr<int>(alive_)](GObject* source, GAsyncResult* result) {
            GLibPtr<GError> error;
            const GLibPtr<JSCValue> value(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
            const long load = value && jsc_value_is_number(value.get()) ? jsc_value_to_int32(value.get()) : -1;
            if (alive.expired() || load != loadSerial_ || !page_) return;
            if (std::exchange(awaitingLoad_, false)) {
                answerDeadline_.cancel();
                probe();  // the page still has to be laid out and drawn
            }
            page_->pageReady();
            addLibrariesAfterFirstFrame();
        });
    webkit_web_view_call_async_javascript_function(webView_.get(), body.data(), static_cast<gssize>(body.size()),
                                                   nullptr, nullptr, nullptr, nullptr, finished.function,
                                                   finished.data);
}

void MarkdownWebViewWidget::callAsyncJavaScript(const std::string& body, const std::vector<Argument>& arguments,
                                                std::function<void(bool)> completion) {
    addLibrariesFor(arguments);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    for (const auto& [name, value] : arguments) {
        g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_string(value.c_str()));
    }
    const AsyncCallback finished =
        asyncCallback([completion = std::move(completion)](GObject* source, GAsyncResult* result) {
            GLibPtr<GError> error;
            const GLibPtr<JSCValue> value(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
            completion(!error);
        });
    webkit_web_view_call_async_javascript_function(webView_.get(), body.c_str(), static_cast<gssize>(body.size()),
                                                   g_variant_builder_end(&builder), nullptr, nullptr, nullptr,
                                                   finished.function, finished.data);
    expectAnswer();
}

void MarkdownWebViewWidget::findStatus(std::function<void(int current, int total)> done) {
    static constexpr const char* query = PageInterface::findStatus;
    const AsyncCallback answered = asyncCallback([done = std::move(done)](GObject* source, GAsyncResult* result) {
        GLibPtr<GError> error;
        const GLibPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
        if (error || !value || !jsc_value_is_array(value.get())) return;
        const GLibPtr<JSCValue> current(jsc_value_object_get_property_at_index(value.get(), 0));
        const GLibPtr<JSCValue> total(jsc_value_object_get_property_at_index(value.get(), 1));
        done(jsc_value_to_int32(current.get()), jsc_value_to_int32(total.get()));
    });
    webkit_web_view_evaluate_javascript(webView_.get(), query, -1, nullptr, nullptr, nullptr, answered.function,
                                        answered.data);
}

void MarkdownWebViewWidget::setZoomLevel(double level) {
    if (level == webkit_web_view_get_zoom_level(webView_.get())) return;
    // Asked first, so that the page holds its place before the zoom reaches it.
    if (!awaitingLoad_) evaluateJavaScript(PageInterface::keepPlace);
    webkit_web_view_set_zoom_level(webView_.get(), level);
}

void MarkdownWebViewWidget::evaluateJavaScript(const std::string& script) {
    webkit_web_view_evaluate_javascript(webView_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    expectAnswer();
}

void MarkdownWebViewWidget::print() {
    // The dialog runs its own loop until it closes; starting it from the main loop rather than from
    // inside the pane's update keeps that loop from re-entering the update. A request made while
    // one waits joins it. The reference keeps the view alive while the dialog is up, even if its
    // pane goes.
    if (pendingPrint_ && !g_source_is_destroyed(pendingPrint_.get())) return;
    pendingPrint_.reset(g_idle_source_new());
    g_source_set_priority(pendingPrint_.get(), G_PRIORITY_DEFAULT_IDLE);
    g_source_set_callback(pendingPrint_.get(), runPrintDialog, g_object_ref(webView_.get()), g_object_unref);
    g_source_attach(pendingPrint_.get(), nullptr);
}

}  // namespace inkwarden
