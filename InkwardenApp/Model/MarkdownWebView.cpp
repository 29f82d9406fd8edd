#include "InkwardenApp/Model/MarkdownWebView.h"

#include "InkwardenApp/Model/FileURL.h"
#include "InkwardenApp/Model/FragmentBlocks.h"
#include "InkwardenApp/Model/PageInterface.h"
#include "InkwardenApp/Platform/GLibPtr.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace inkwarden {

namespace {

// A mailto: header field name as the mail program reads it: percent-decoded, any case.
bool isMessageField(std::string_view field) {
    const std::string name(field.substr(0, field.find('=')));
    const GLibPtr<char> decoded(g_uri_unescape_string(name.c_str(), nullptr));
    if (!decoded) return false;
    const GLibPtr<char> lowered(g_ascii_strdown(decoded.get(), -1));
    for (std::string_view kept : {"to", "cc", "bcc", "subject", "body"}) {
        if (kept == lowered.get()) return true;
    }
    return false;
}

// url (a mailto: URI) with every header field that is not a message field left out, and any
// fragment with them.
std::string messageFieldsOnly(std::string_view url) {
    url = url.substr(0, url.find('#'));
    const std::size_t query = url.find('?');
    std::string kept(url.substr(0, query));
    if (query == std::string_view::npos) return kept;
    char separator = '?';
    std::string_view fields = url.substr(query + 1);
    while (!fields.empty()) {
        const std::size_t end = fields.find('&');
        const std::string_view field = fields.substr(0, end);
        if (!field.empty() && isMessageField(field)) {
            kept += separator;
            kept += field;
            separator = '&';
        }
        if (end == std::string_view::npos) break;
        fields.remove_prefix(end + 1);
    }
    return kept;
}

// The theme a page forces: automatic appearance forces none.
std::optional<AppearanceMode> forcedTheme(std::optional<AppearanceMode> mode) {
    if (mode == AppearanceMode::automatic) return std::nullopt;
    return mode;
}

// The length of the longest start of text that is at most bytes long and ends between characters.
std::size_t utf8PrefixLength(std::string_view text, std::size_t bytes) {
    if (bytes >= text.size()) return text.size();
    std::size_t length = bytes;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

}  // namespace

std::optional<std::string> externalURL(std::string_view url) {
    const std::optional<std::string> scheme = uriScheme(url);
    if (!scheme
        || std::find(allowedExternalSchemes.begin(), allowedExternalSchemes.end(), *scheme)
               == allowedExternalSchemes.end()) {
        return std::nullopt;
    }
    if (*scheme == "mailto") return messageFieldsOnly(url);
    return std::string(url);
}

std::optional<std::string> uriScheme(std::string_view url) {
    const std::string text(url);
    const GLibPtr<GUri> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
    if (!uri) return std::nullopt;
    std::string scheme = g_uri_get_scheme(uri.get());
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_tolower(static_cast<gchar>(c))); });
    return scheme;
}

std::string pageBaseURI(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return "about:blank";
    std::string uri = fileURLString(*folder);
    if (uri.empty() || uri.back() != '/') uri += '/';
    return uri;
}

std::string shortestDecimal(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

MarkdownWebView::Coordinator::Coordinator(const MarkdownWebView& view, WebPage& page, Workspace& workspace,
                                          Scheduler& scheduler, PageBuilder buildPage)
    : page_(page),
      workspace_(workspace),
      scheduler_(scheduler),
      buildPage_(std::move(buildPage)),
      lastBaseURL_(view.baseURL),
      onPaneActivated_(view.onPaneActivated),
      scrollFraction_(view.scrollFraction) {
    fullLoad(view.html, view.baseURL, view.appearanceMode);
}

void MarkdownWebView::Coordinator::update(const MarkdownWebView& view) {
    onPaneActivated_ = view.onPaneActivated;
    scrollFraction_ = view.scrollFraction;

    // Content. A page keeps the base URL of the load that made it, so a document from another
    // folder needs a whole new page for its relative images and links to resolve.
    const bool baseChanged = view.baseURL != lastBaseURL_;
    if (showsNotice_ && (!lastHTML_ || *lastHTML_ != view.html || baseChanged)) {
        lastHTML_ = view.html;
        lastBaseURL_ = view.baseURL;
        fullLoad(view.html, view.baseURL, view.appearanceMode);
    } else if (!lastHTML_ || *lastHTML_ != view.html || baseChanged) {
        std::optional<SharedText> shown = std::exchange(lastHTML_, view.html);
        lastBaseURL_ = view.baseURL;
        const double fraction = scrollFraction_.get();
        if (baseChanged) {
            pendingScrollRestore_ = fraction;
            fullLoad(view.html, view.baseURL, view.appearanceMode);
        } else if (loading_) {
            // Until a load has finished, page calls still reach the previous document and the load
            // would then cover what they did: a load already carrying this fragment, or its start,
            // is enough, anything else restarts the load with it.
            if (loading_->html != view.html) {
                if (std::optional<FragmentParts> rest = extensionOf(loading_->html, view.html)) {
                    // Cut now, while the page loads, for when it is ready; a load showing only
                    // the start of what it carried has its rest cut after that start then.
                    const bool showsAll = loading_->shownBytes == loading_->html.size();
                    loading_->html = view.html;
                    loading_->rest = showsAll ? std::move(rest) : std::nullopt;
                    loading_->grown = true;
                } else {
                    pendingScrollRestore_ = fraction;
                    fullLoad(view.html, view.baseURL, view.appearanceMode);
                }
            }
        } else if (const std::optional<FragmentParts> rest = shown ? extensionOf(*shown, view.html) : std::nullopt) {
            // What the page shows stays as it is, and the reader's place with it.
            appendAfterFirstFrame(view.html, *rest, fraction, true);
        } else {
            sendHeldCalls();
            sendContent(shown, view.html, fraction);
            restoreScrollLater(fraction);
        }
    }

    if (!lastAppearanceMode_ || *lastAppearanceMode_ != view.appearanceMode) {
        lastAppearanceMode_ = view.appearanceMode;
        setTheme(view.appearanceMode);
    }

    if (lastFindQuery_ != view.findQuery || lastFindNextCounter_ != view.findNextCounter
        || lastFindPrevCounter_ != view.findPrevCounter || lastPrintCounter_ != view.printCounter) {
        sendHeldCalls();
    }
    if (lastFindQuery_ != view.findQuery) {
        lastFindQuery_ = view.findQuery;
        page_.callAsyncJavaScript(std::string(PageInterface::findInPage), {{"query", view.findQuery}}, [](bool) {});
    }

    if (lastFindNextCounter_ != view.findNextCounter) {
        lastFindNextCounter_ = view.findNextCounter;
        page_.evaluateJavaScript(std::string(PageInterface::findNext));
    }
    if (lastFindPrevCounter_ != view.findPrevCounter) {
        lastFindPrevCounter_ = view.findPrevCounter;
        page_.evaluateJavaScript(std::string(PageInterface::findPrev));
    }
    if (lastPrintCounter_ != view.printCounter) {
        lastPrintCounter_ = view.printCounter;
        page_.print();
    }
}

void MarkdownWebView::Coordinator::sendContent(const std::optional<SharedText>& shown, const std::string& html,
                                               double fraction) {
    // A save changes a few blocks; the page re-reads, lays out and highlights only those. The page
    // checks that it shows the blocks described and refuses otherwise, and then gets the whole. A
    // run of changed blocks as long as a parted document is better sent as one, in parts.
    const std::optional<BlockUpdate> blocks = shown ? FragmentBlocks::update(*shown, html) : std::nullopt;
    if (!blocks || blocks->html.size() > partedContentBytes) {
        replaceContent(html, fraction);
        return;
    }
    std::weak_ptr<int> alive = alive_;
    page_.callAsyncJavaScript(PageInterface::updateContentBlocks,
                              {{"shownShape", blocks->shownShape},
                               {"keepFront", std::to_string(blocks->keepFront)},
                               {"keepBack", std::to_string(blocks->keepBack)},
                               {"html", std::string(blocks->html)}},
                              [this, alive, fraction](bool succeeded) {
                                  if (succeeded || alive.expired() || !lastHTML_ || showsNotice_) return;
                                  replaceContent(*lastHTML_, fraction);
                              });
}

void MarkdownWebView::Coordinator::replaceContent(const std::string& html, double fraction) {
    const std::optional<FragmentParts> parts = partsOf(html);
    page_.callAsyncJavaScript(PageInterface::updateContent, {{"html", std::string(parts ? parts->first : html)}},
                              reloadIfRefused(fraction));
    // Sent at once: every later page call then finds the whole content, which the page completes
    // first for whatever needs it.
    if (parts) appendContent(*parts, fraction);
}

void MarkdownWebView::Coordinator::appendContent(const FragmentParts& parts, double fraction) {
    std::string_view rest = parts.rest;
    while (rest.size() > contentPieceBytes) {
        const std::size_t length = utf8PrefixLength(rest, contentPieceBytes);
        // Only the append answers: a page that cannot take a piece cannot take the append either.
        page_.callAsyncJavaScript(PageInterface::receiveContent, {{"html", std::string(rest.substr(0, length))}},
                                  [](bool) {});
        rest.remove_prefix(length);
    }
    page_.callAsyncJavaScript(PageInterface::appendContent, {{"html", std::string(rest)}, {"cuts", parts.cuts}},
                              reloadIfRefused(fraction));
}

void MarkdownWebView::Coordinator::appendAfterFirstFrame(const SharedText& html, const FragmentParts& parts,
                                                         double fraction, bool findAgain) {
    if (!heldCalls_.empty()) {
        holdAppend(html, parts, fraction, findAgain);
        return;
    }
    appendContent(parts, fraction);
    if (findAgain) findAgainInGrownContent();
}

void MarkdownWebView::Coordinator::holdAppend(const SharedText& html, const FragmentParts& parts, double fraction,
                                              bool findAgain) {
    // The call keeps html, which parts views, until it is sent.
    heldCalls_.push_back(
        [this, html, parts, fraction, findAgain] { appendAfterFirstFrame(html, parts, fraction, findAgain); });
}

void MarkdownWebView::Coordinator::sendHeldCalls() {
    for (const std::function<void()>& call : std::exchange(heldCalls_, {})) call();
}

void MarkdownWebView::Coordinator::findAgainInGrownContent() {
    // A find asked while the page showed only a document's opening covered that opening alone.
    if (!lastFindQuery_.empty()) {
        page_.callAsyncJavaScript(std::string(PageInterface::findInPage), {{"query", lastFindQuery_}}, [](bool) {});
    }
}

std::function<void(bool)> MarkdownWebView::Coordinator::reloadIfRefused(double fraction) {
    std::weak_ptr<int> alive = alive_;
    return [this, alive, fraction](bool succeeded) {
        // A page ended for not answering fails every call it had; its notice stays.
        if (succeeded || alive.expired() || showsNotice_) return;
        // A load already carrying the latest content will show it anyway.
        if (loading_ && lastHTML_ && loading_->html == *lastHTML_) return;
        pendingScrollRestore_ = fraction;
        reloadRemembered();
    };
}

std::optional<FragmentParts> MarkdownWebView::Coordinator::partsOf(std::string_view html) {
    if (html.size() <= partedContentBytes) return std::nullopt;
    return FragmentBlocks::parts(html, firstPartBytes, laterPartBytes);
}

std::optional<FragmentParts> MarkdownWebView::Coordinator::extensionOf(std::string_view shown, std::string_view next) {
    if (next.size() <= shown.size() + partedContentBytes || !next.starts_with(shown)) return std::nullopt;
    return FragmentBlocks::restAfter(next, shown.size(), laterPartBytes);
}

void MarkdownWebView::Coordinator::pageReady() {
    if (!loading_) return;
    const PageLoad load = std::move(*loading_);
    loading_.reset();
    if (load.shownBytes < load.html.size()) {
        // Cut before, where it could be: cutting a 10 MB fragment holds the interface thread for
        // tens of milliseconds, which here would come just before the page's first frame is shown.
        if (const std::optional<FragmentParts> rest =
                load.rest ? load.rest : FragmentBlocks::restAfter(load.html, load.shownBytes, laterPartBytes)) {
            holdAppend(load.html, *rest, pendingScrollRestore_, load.grown);
            std::weak_ptr<int> alive = alive_;
            page_.callAsyncJavaScript(PageInterface::afterNextFrame, {}, [this, alive, load = loads_](bool) {
                if (!alive.expired() && load == loads_) sendHeldCalls();
            });
        }
    }
    if (lastAppearanceMode_ && forcedTheme(load.theme) != forcedTheme(lastAppearanceMode_)) {
        setTheme(*lastAppearanceMode_);
    }
}

void MarkdownWebView::Coordinator::didFinishNavigation() {
    pageReady();
    if (pendingScrollRestore_ > 0) {
        const double fraction = pendingScrollRestore_;
        pendingScrollRestore_ = 0;
        restoreScrollLater(fraction);
    }
}

void MarkdownWebView::Coordinator::webContentProcessDidTerminate() {
    loading_.reset();
    // A notice page that dies shows the notice again: the content it stands for may still hold a page.
    if (std::exchange(stoppedAnswering_, false) || showsNotice_) {
        showStoppedAnsweringNotice();
        return;
    }
    if (!lastHTML_) return;
    pendingScrollRestore_ = scrollFraction_.get();
    reloadRemembered();
}

void MarkdownWebView::Coordinator::pageStoppedAnswering() { stoppedAnswering_ = true; }

void MarkdownWebView::Coordinator::showStoppedAnsweringNotice() {
    ++loads_;
    heldCalls_.clear();
    scrollRestores_.clear();
    pendingScrollRestore_ = 0;
    showsNotice_ = true;
    const SharedText notice{std::string(stoppedAnsweringNotice)};
    loading_ = PageLoad{notice, lastAppearanceMode_, notice.size(), false, std::nullopt};
    page_.loadHTML(buildPage_(notice, forcedTheme(lastAppearanceMode_)), pageBaseURI(lastBaseURL_));
}

void MarkdownWebView::Coordinator::didReceiveScriptMessage(std::string_view channel, const ScriptMessageBody& body) {
    if (channel == PageInterface::openURLChannel) {
        if (const auto* url = std::get_if<std::string>(&body)) openExternally(*url);
    } else if (channel == PageInterface::scrollPositionChannel) {
        if (const auto* fraction = std::get_if<double>(&body)) scrollFraction_.set(*fraction);
    } else if (channel == PageInterface::paneActivatedChannel) {
        if (onPaneActivated_) onPaneActivated_();
    }
}

NavigationPolicy MarkdownWebView::Coordinator::decidePolicy(NavigationType type, std::string_view url) {
    const std::string page = pageBaseURI(lastBaseURL_);
    const std::size_t hash = url.find('#');
    const std::string_view withoutFragment = url.substr(0, hash);
    if (type != NavigationType::linkActivated) {
        return withoutFragment == page ? NavigationPolicy::allow : NavigationPolicy::cancel;
    }
    if (hash != std::string_view::npos && withoutFragment == page) {
        // Documents give every link a new window as its target, so a link to a heading of the
        // page itself arrives here too; the page scrolls to the heading instead, once it holds the
        // whole of a long document.
        page_.callAsyncJavaScript(
            "var id = decodeURIComponent(anchor);\n"
            "var target = document.getElementById(id);\n"
            "if (!target && typeof finishContent === 'function') { finishContent(); target = "
            "document.getElementById(id); }\n"
            "if (target) target.scrollIntoView({block: 'start'});",
            {{"anchor", std::string(url.substr(hash + 1))}}, [](bool) {});
        return NavigationPolicy::cancel;
    }
    openExternally(url);
    return NavigationPolicy::cancel;
}

void MarkdownWebView::Coordinator::fullLoad(const SharedText& html, const std::optional<std::filesystem::path>& base,
                                            std::optional<AppearanceMode> theme) {
    ++loads_;
    showsNotice_ = false;
    heldCalls_.clear();
    const std::optional<FragmentParts> parts = partsOf(html);
    loading_ = PageLoad{html, theme, parts ? parts->first.size() : html.size(), false, parts};
    page_.loadHTML(buildPage_(parts ? parts->first : html, forcedTheme(theme)), pageBaseURI(base));
}

void MarkdownWebView::Coordinator::reloadRemembered() {
    fullLoad(lastHTML_.value_or(SharedText()), lastBaseURL_, lastAppearanceMode_);
}

void MarkdownWebView::Coordinator::restoreScrollLater(double fraction) {
    std::erase_if(scrollRestores_, [](const ScheduledTask& task) { return !task.pending(); });
    scrollRestores_.push_back(scheduler_.after(scrollRestoreDelay, [this, fraction] {
        page_.evaluateJavaScript(std::string(PageInterface::restoreScrollOpening) + shortestDecimal(fraction) + ")");
    }));
}

void MarkdownWebView::Coordinator::openExternally(std::string_view url) {
    if (auto external = externalURL(url)) workspace_.openURL(*external);
}

void MarkdownWebView::Coordinator::setTheme(AppearanceMode mode) {
    switch (mode) {
        case AppearanceMode::light: page_.evaluateJavaScript(std::string(PageInterface::setThemeLight)); break;
        case AppearanceMode::dark: page_.evaluateJavaScript(std::string(PageInterface::setThemeDark)); break;
        case AppearanceMode::automatic: page_.evaluateJavaScript(std::string(PageInterface::setThemeAutomatic)); break;
    }
}

}  // namespace inkwarden
