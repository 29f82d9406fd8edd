#include "InkwardenApp/Model/Page/DocumentPage.h"

#include "InkwardenApp/Model/Files/FileURL.h"
#include "InkwardenApp/Model/Page/PageInterface.h"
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

std::optional<std::string> percentDecoded(std::string_view text) {
    const std::string written(text);
    const GLibPtr<char> decoded(g_uri_unescape_string(written.c_str(), nullptr));
    if (!decoded) return std::nullopt;
    return std::string(decoded.get());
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

DocumentPage::DocumentPage(WebPage& page, Workspace& workspace, Clipboard& clipboard, Scheduler& scheduler,
                           PageBuilder buildPage, SharedText html, std::optional<std::filesystem::path> folder,
                           AppearanceMode mode)
    : page_(page),
      workspace_(workspace),
      clipboard_(clipboard),
      scheduler_(scheduler),
      buildPage_(std::move(buildPage)),
      shown_(std::move(html)),
      folder_(std::move(folder)),
      appearance_(mode) {
    fullLoad(shown_, folder_, appearance_);
}

void DocumentPage::show(const SharedText& html, const std::optional<std::filesystem::path>& folder, ContentOrigin origin) {
    PageHolding holding;
    holding.shown = std::string_view(shown_);
    holding.showsNotice = showsNotice_;
    holding.folderChanged = folder != folder_;
    if (loading_) {
        holding.loading = std::string_view(loading_->html);
        holding.loadShowsAll = loading_->shownBytes == loading_->html.size();
    }
    ContentPlan plan = ContentPlan::make(holding, html);
    const SharedText before = std::exchange(shown_, html);
    folder_ = folder;
    // Only content that replaces what the page shows in place has its changes marked: a new page
    // starts unmarked, and a long replacement is still being appended when the marks would come.
    std::optional<BlockChanges> changes;
    if (origin == ContentOrigin::reload && plan.step == ContentPlan::Step::updateBlocks) {
        changes = blockChanges(before, html, *plan.blocks);
    } else if (origin == ContentOrigin::reload && plan.step == ContentPlan::Step::replace
               && html.size() <= ContentPlan::partedContentBytes) {
        changes = blockChanges(before, html);
    }
    carryOut(std::move(plan), html);
    if (changes && !changes->empty()) markChanges(*changes);
}

void DocumentPage::markChanges(const BlockChanges& changes) {
    const auto joined = [](const std::vector<std::size_t>& indexes) {
        std::string text;
        for (const std::size_t index : indexes) text += (text.empty() ? "" : ",") + std::to_string(index);
        return text;
    };
    page_.callAsyncJavaScript(PageInterface::showChanges,
                              {{"shape", changes.shape},
                               {"changed", joined(changes.changed)},
                               {"removedBefore", joined(changes.removedBefore)}},
                              [](bool) {});
}

void DocumentPage::carryOut(ContentPlan plan, const SharedText& html) {
    const double fraction = scrollFraction_;
    switch (plan.step) {
        case ContentPlan::Step::keep:
            // A page still loading arrives once it has loaded.
            if (arrival_ && !loading_) arrive();
            return;
        case ContentPlan::Step::loadPage:
            if (plan.keepPlace) pendingScrollRestore_ = fraction;
            fullLoad(html, folder_, appearance_);
            return;
        case ContentPlan::Step::followLoad:
            loading_->html = html;
            loading_->rest = std::move(plan.parts);
            loading_->grown = true;
            return;
        case ContentPlan::Step::appendRest: appendAfterFirstFrame(html, *plan.parts, fraction, true); return;
        case ContentPlan::Step::updateBlocks:
            sendHeldCalls();
            updateBlocks(plan, fraction);
            arrival_ ? arrive() : scrollTo(fraction);
            return;
        case ContentPlan::Step::replace:
            sendHeldCalls();
            replaceContent(html, fraction);
            arrival_ ? arrive() : scrollTo(fraction);
            return;
    }
}

void DocumentPage::startAt(Arrival arrival) {
    scrollFraction_ = arrival.kind == Arrival::Kind::fraction ? arrival.fraction : 0;
    readingPlace_ = {};
    arrival_ = std::move(arrival);
}

void DocumentPage::arrive() {
    const Arrival arrival = std::move(*arrival_);
    arrival_.reset();
    switch (arrival.kind) {
        case Arrival::Kind::top:
        case Arrival::Kind::fraction: scrollTo(arrival.fraction); return;
        case Arrival::Kind::place:
            // A place or an anchor may lie in what waits for the first frame.
            sendHeldCalls();
            page_.callAsyncJavaScript(PageInterface::restorePlace,
                                      {{"heading", arrival.place.headingID},
                                       {"offset", shortestDecimal(arrival.place.offset)},
                                       {"fraction", shortestDecimal(arrival.place.fraction)}},
                                      [](bool) {});
            return;
        case Arrival::Kind::anchor:
            sendHeldCalls();
            scrollToAnchor(arrival.anchor);
            return;
    }
}

void DocumentPage::scrollToAnchor(const std::string& anchor) {
    std::weak_ptr<int> alive = alive_;
    page_.callAsyncJavaScript(PageInterface::scrollToAnchor, {{"anchor", anchor}}, [this, alive, anchor](bool found) {
        if (!found && !alive.expired() && onMissingAnchor) onMissingAnchor(anchor);
    });
}

void DocumentPage::scrollToHeading(std::size_t index) {
    sendHeldCalls();
    page_.callAsyncJavaScript(PageInterface::scrollToHeading, {{"index", std::to_string(index)}}, [](bool) {});
}

void DocumentPage::setAppearance(AppearanceMode mode) {
    if (mode == appearance_) return;
    appearance_ = mode;
    sendTheme(mode);
}

void DocumentPage::find(const std::string& query) {
    if (query == findQuery_) return;
    findQuery_ = query;
    sendHeldCalls();
    page_.callAsyncJavaScript(std::string(PageInterface::findInPage), {{"query", findQuery_}}, [](bool) {});
}

void DocumentPage::findNext() {
    sendHeldCalls();
    page_.evaluateJavaScript(std::string(PageInterface::findNext));
}

void DocumentPage::findPrevious() {
    sendHeldCalls();
    page_.evaluateJavaScript(std::string(PageInterface::findPrev));
}

void DocumentPage::print() {
    sendHeldCalls();
    page_.print();
}

void DocumentPage::updateBlocks(const ContentPlan& plan, double fraction) {
    std::weak_ptr<int> alive = alive_;
    const BlockUpdate& blocks = *plan.blocks;
    page_.callAsyncJavaScript(PageInterface::updateContentBlocks,
                              {{"shownShape", blocks.shownShape},
                               {"keepFront", std::to_string(blocks.keepFront)},
                               {"keepBack", std::to_string(blocks.keepBack)},
                               {"html", std::string(blocks.html)},
                               {"from", std::to_string(plan.changedFrom)},
                               {"to", std::to_string(plan.changedTo)}},
                              [this, alive, fraction](bool succeeded) {
                                  if (succeeded || alive.expired() || showsNotice_) return;
                                  replaceContent(shown_, fraction);
                              });
}

void DocumentPage::replaceContent(const std::string& html, double fraction) {
    const std::optional<FragmentParts> parts = ContentPlan::partsOf(html);
    page_.callAsyncJavaScript(PageInterface::updateContent, {{"html", std::string(parts ? parts->first : html)}},
                              reloadIfRefused(fraction));
    // Sent at once: every later page call then finds the whole content, which the page completes
    // first for whatever needs it.
    if (parts) appendContent(*parts, fraction);
}

void DocumentPage::appendContent(const FragmentParts& parts, double fraction) {
    std::string_view rest = parts.rest;
    while (rest.size() > ContentPlan::contentPieceBytes) {
        const std::size_t length = utf8PrefixLength(rest, ContentPlan::contentPieceBytes);
        // Only the append answers: a page that cannot take a piece cannot take the append either.
        page_.callAsyncJavaScript(PageInterface::receiveContent, {{"html", std::string(rest.substr(0, length))}},
                                  [](bool) {});
        rest.remove_prefix(length);
    }
    page_.callAsyncJavaScript(PageInterface::appendContent,
                              {{"html", std::string(rest)}, {"cuts", parts.cuts}, {"at", std::to_string(parts.restAt)}},
                              reloadIfRefused(fraction));
}

void DocumentPage::appendAfterFirstFrame(const SharedText& html, const FragmentParts& parts, double fraction,
                                         bool findAgain) {
    if (!heldCalls_.empty()) {
        holdAppend(html, parts, fraction, findAgain);
        return;
    }
    appendContent(parts, fraction);
    if (findAgain) findAgainInGrownContent();
}

void DocumentPage::holdAppend(const SharedText& html, const FragmentParts& parts, double fraction, bool findAgain) {
    // The call keeps html, which parts views, until it is sent.
    heldCalls_.push_back(
        [this, html, parts, fraction, findAgain] { appendAfterFirstFrame(html, parts, fraction, findAgain); });
}

void DocumentPage::sendHeldCalls() {
    for (const std::function<void()>& call : std::exchange(heldCalls_, {})) call();
}

void DocumentPage::findAgainInGrownContent() {
    // A find asked while the page showed only a document's opening covered that opening alone.
    if (!findQuery_.empty()) {
        page_.callAsyncJavaScript(std::string(PageInterface::findInPage), {{"query", findQuery_}}, [](bool) {});
    }
}

std::function<void(bool)> DocumentPage::reloadIfRefused(double fraction) {
    std::weak_ptr<int> alive = alive_;
    return [this, alive, fraction](bool succeeded) {
        // A page ended for not answering fails every call it had; its notice stays.
        if (succeeded || alive.expired() || showsNotice_) return;
        // A load already carrying the latest content will show it anyway.
        if (loading_ && loading_->html == shown_) return;
        pendingScrollRestore_ = fraction;
        reloadRemembered();
    };
}

void DocumentPage::pageReady() {
    if (!loading_) return;
    const PageLoad load = std::move(*loading_);
    loading_.reset();
    if (load.shownBytes < load.html.size()) {
        // Cut before, where it could be: cutting a 10 MB fragment holds the interface thread for
        // tens of milliseconds, which here would come just before the page's first frame is shown.
        if (const std::optional<FragmentParts> rest =
                load.rest ? load.rest : ContentPlan::restAfter(load.html, load.shownBytes)) {
            holdAppend(load.html, *rest, pendingScrollRestore_, load.grown);
            std::weak_ptr<int> alive = alive_;
            page_.callAsyncJavaScript(PageInterface::afterNextFrame, {}, [this, alive, load = loads_](bool) {
                if (!alive.expired() && load == loads_) sendHeldCalls();
            });
        }
    }
    if (forcedTheme(load.theme) != forcedTheme(appearance_)) sendTheme(appearance_);
}

void DocumentPage::didFinishNavigation() {
    pageReady();
    if (arrival_) {
        pendingScrollRestore_ = 0;
        // A page just loaded is at its top already.
        if (arrival_->kind == Arrival::Kind::top) {
            arrival_.reset();
        } else {
            arrive();
        }
    } else if (pendingScrollRestore_ > 0) {
        const double fraction = pendingScrollRestore_;
        pendingScrollRestore_ = 0;
        scrollTo(fraction);
    }
}

void DocumentPage::webContentProcessDidTerminate() {
    loading_.reset();
    // A notice page that dies shows the notice again: the content it stands for may still hold a page.
    if (std::exchange(stoppedAnswering_, false) || showsNotice_) {
        showStoppedAnsweringNotice();
        return;
    }
    pendingScrollRestore_ = scrollFraction_;
    reloadRemembered();
}

void DocumentPage::pageStoppedAnswering() { stoppedAnswering_ = true; }

void DocumentPage::showStoppedAnsweringNotice() {
    ++loads_;
    heldCalls_.clear();
    scrollRestores_.clear();
    pendingScrollRestore_ = 0;
    showsNotice_ = true;
    const SharedText notice{std::string(stoppedAnsweringNotice)};
    loading_ = PageLoad{notice, appearance_, notice.size(), false, std::nullopt};
    page_.loadHTML(buildPage_(notice, forcedTheme(appearance_)), pageBaseURI(folder_));
}

void DocumentPage::didReceiveScriptMessage(std::string_view channel, const ScriptMessageBody& body) {
    const auto* text = std::get_if<std::string>(&body);
    if (channel == PageInterface::openURLChannel || channel == PageInterface::openURLAsideChannel) {
        if (!text) return;
        if (onLink) {
            onLink(*text, channel == PageInterface::openURLAsideChannel);
        } else {
            openExternally(*text);
        }
    } else if (channel == PageInterface::linkHoverChannel) {
        if (text && onLinkHover) onLinkHover(*text);
    } else if (channel == PageInterface::readingPlaceChannel) {
        if (text) readReadingPlace(*text);
    } else if (channel == PageInterface::headingInViewChannel) {
        const auto* index = std::get_if<double>(&body);
        if (!index || !(*index >= -1 && *index < 1e9)) return;
        headingInView_ = static_cast<int>(*index);
        if (onHeadingInView) onHeadingInView();
    } else if (channel == PageInterface::scrollPositionChannel) {
        if (const auto* fraction = std::get_if<double>(&body)) scrollFraction_ = *fraction;
    } else if (channel == PageInterface::paneActivatedChannel) {
        if (onActivated) onActivated();
    } else if (channel == PageInterface::copyTextChannel) {
        if (text) clipboard_.setText(*text);
    }
}

void DocumentPage::readReadingPlace(std::string_view json) {
    std::optional<ReadingPlace> place = readingPlaceFromJSON(json);
    if (!place) return;
    place->fraction = std::clamp(place->fraction, 0.0, 1.0);
    readingPlace_ = std::move(*place);
    if (onReadingPlace) onReadingPlace();
}

NavigationPolicy DocumentPage::decidePolicy(NavigationType type, std::string_view url) {
    const std::string page = pageBaseURI(folder_);
    const std::size_t hash = url.find('#');
    const std::string_view withoutFragment = url.substr(0, hash);
    if (type != NavigationType::linkActivated) {
        return withoutFragment == page ? NavigationPolicy::allow : NavigationPolicy::cancel;
    }
    if (hash != std::string_view::npos && withoutFragment == page) {
        // Documents give every link a new window as its target, so a link to a heading of the
        // page itself arrives here too; the page scrolls to the heading instead, once it holds the
        // whole of a long document.
        if (const std::optional<std::string> anchor = percentDecoded(url.substr(hash + 1))) scrollToAnchor(*anchor);
        return NavigationPolicy::cancel;
    }
    openExternally(url);
    return NavigationPolicy::cancel;
}

void DocumentPage::fullLoad(const SharedText& html, const std::optional<std::filesystem::path>& folder,
                            std::optional<AppearanceMode> theme) {
    ++loads_;
    showsNotice_ = false;
    heldCalls_.clear();
    const std::optional<FragmentParts> parts = ContentPlan::partsOf(html);
    loading_ = PageLoad{html, theme, parts ? parts->first.size() : html.size(), false, parts};
    page_.loadHTML(buildPage_(parts ? parts->first : html, forcedTheme(theme)), pageBaseURI(folder));
}

void DocumentPage::reloadRemembered() { fullLoad(shown_, folder_, appearance_); }

void DocumentPage::scrollTo(double fraction) {
    std::erase_if(scrollRestores_, [](const ScheduledTask& task) { return !task.pending(); });
    scrollRestores_.push_back(scheduler_.after(scrollRestoreDelay, [this, fraction] {
        page_.evaluateJavaScript(std::string(PageInterface::restoreScrollOpening) + shortestDecimal(fraction) + ")");
    }));
}

void DocumentPage::openExternally(std::string_view url) {
    if (auto external = externalURL(url)) workspace_.openURL(*external);
}

void DocumentPage::sendTheme(AppearanceMode mode) {
    switch (mode) {
        case AppearanceMode::light: page_.evaluateJavaScript(std::string(PageInterface::setThemeLight)); break;
        case AppearanceMode::dark: page_.evaluateJavaScript(std::string(PageInterface::setThemeDark)); break;
        case AppearanceMode::automatic: page_.evaluateJavaScript(std::string(PageInterface::setThemeAutomatic)); break;
    }
}

}  // namespace inkwarden
