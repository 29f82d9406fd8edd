#include "InkwardenApp/Model/Navigation/DocumentPaneModel.h"

#include "InkwardenApp/Model/Files/FileURL.h"
#include "InkwardenApp/Model/Page/LinkTarget.h"
#include "InkwardenApp/Platform/DecimalText.h"
#include "InkwardenApp/Platform/DisplayText.h"
#include "InkwardenCore/HTMLEscaping.h"

#include <chrono>
#include <cstdio>
#include <utility>

namespace inkwarden {

namespace {

std::string_view failureTitle(DocumentReadError error) {
    switch (error) {
        case DocumentReadError::notFound: return "File not found";
        case DocumentReadError::tooLarge: return "File exceeds 10 MB limit";
        case DocumentReadError::unreadable: return "Unable to read file";
        case DocumentReadError::tooSlow: return "This document takes too long to display";
    }
    return "Unable to read file";
}

}  // namespace

std::string failureFragment(const std::filesystem::path& url, DocumentReadError error) {
    std::string fragment =
        "<p style=\"color:var(--text-secondary);text-align:center;padding:4em 2em;font-family:var(--font-sans);\">"
        "<strong>";
    fragment += failureTitle(error);
    fragment += "</strong><br><span style=\"font-size:0.85em;\">";
    appendEscapedHTML(fragment, displayBaseName(url));
    fragment += "</span></p>";
    return fragment;
}

std::string missingFileNotice(const std::filesystem::path& file, const std::filesystem::path& document) {
    return "No such file: " + file.lexically_relative(document.parent_path()).string();
}

std::string missingAnchorNotice(std::string_view anchor, const std::filesystem::path& document) {
    return "No heading #" + std::string(anchor) + " in " + document.filename().string();
}

std::string linkPreview(std::string_view href, const std::filesystem::path& document) {
    const LinkTarget target = resolveLink(href, document);
    switch (target.kind) {
        case LinkTarget::Kind::nowhere: return {};
        case LinkTarget::Kind::external: return target.url;
        case LinkTarget::Kind::place: return "#" + target.fragment;
        default: break;
    }
    std::string preview = target.path.lexically_relative(document.parent_path()).string();
    if (!target.fragment.empty()) preview += "#" + target.fragment;
    if (target.kind == LinkTarget::Kind::missing) preview += " — not found";
    return preview;
}

DocumentPaneModel::DocumentPaneModel(std::filesystem::path url, AppearanceMode appearanceMode,
                                     PaneServices services, std::optional<Arrival> arrival)
    : url_(std::move(url)),
      appearanceMode_(appearanceMode),
      services_(std::move(services)),
      pendingArrival_(arrivalAt(url_, std::move(arrival))),
      renderedURL_(url_) {}

DocumentPaneModel::~DocumentPaneModel() { rememberReadingPlace(); }

Arrival DocumentPaneModel::arrivalAt(const std::filesystem::path& url, std::optional<Arrival> arrival) const {
    if (arrival) return std::move(*arrival);
    if (services_.readingPlaces) {
        if (std::optional<ReadingPlace> place = services_.readingPlaces->place(url)) return Arrival::at(*place);
    }
    return Arrival::atTop();
}

void DocumentPaneModel::rememberReadingPlace() {
    // Only a place the page reported in the document it shows: before that, the page may still
    // show the one before, or nothing the reader has moved in.
    if (!services_.readingPlaces || !page_ || !currentText_ || renderedURL_ != url_) return;
    placeTask_.cancel();
    if (page_->readingPlace() == ReadingPlace{} && page_->scrollFraction() == 0) return;
    services_.readingPlaces->remember(url_, page_->readingPlace());
}
void DocumentPaneModel::appear() {
    if (inView_) return;
    inView_ = true;
    scheduleRender("appear");
    startWatching();
}

void DocumentPaneModel::disappear() {
    if (!inView_) return;
    inView_ = false;
    renderTask_.reset();
    saveGraceTask_.cancel();
    fileWatcher_.reset();
}

void DocumentPaneModel::setURL(std::filesystem::path url, std::optional<Arrival> arrival) {
    if (url == url_) {
        // Already shown: only the place changes.
        if (arrival) {
            pendingArrival_ = std::move(arrival);
            showRendered();
        }
        return;
    }
    rememberReadingPlace();
    url_ = std::move(url);
    renderTask_.reset();
    saveGraceTask_.cancel();
    fileWatcher_.reset();
    pendingArrival_ = arrivalAt(url_, std::move(arrival));
    hoverLink("");
    currentText_.reset();
    hadRenderFailure_ = false;
    keptWithinLimit_ = false;
    // The header names the new file until its own render says otherwise.
    setTitle(std::string());
    // Without content yet, the next page starts in the new document's folder.
    if (renderedHTML_.empty()) renderedURL_ = url_;
    showRendered();
    if (!inView_) return;
    scheduleRender("url-change");
    startWatching();
}

void DocumentPaneModel::setAppearanceMode(AppearanceMode mode) {
    if (mode == appearanceMode_) return;
    appearanceMode_ = mode;
    if (page_) page_->setAppearance(mode);
    changed_.emit();
}

void DocumentPaneModel::setShowFindBar(bool show) {
    if (show == showFindBar_) return;
    showFindBar_ = show;
    if (!show) findQuery_.clear();
    if (page_) page_->find(findQuery_);
    changed_.emit();
    if (show) focusFindField_.emit();
}

void DocumentPaneModel::setFindQuery(std::string query) {
    if (query == findQuery_) return;
    findQuery_ = std::move(query);
    if (page_) page_->find(findQuery_);
    changed_.emit();
}

void DocumentPaneModel::findNext() {
    if (page_) page_->findNext();
}

void DocumentPaneModel::findPrevious() {
    if (page_) page_->findPrevious();
}

void DocumentPaneModel::dismissFind() {
    setFindQuery(std::string());
    if (onDismissFind) onDismissFind();
}

void DocumentPaneModel::attachPage(DocumentPage* page) {
    if (!page) rememberReadingPlace();
    page_ = page;
    if (!page_) return;
    page_->onActivated = [this] {
        if (onActivated) onActivated();
    };
    page_->onLink = [this](std::string_view href, bool aside) { followLink(href, aside); };
    page_->onLinkHover = [this](std::string_view href) { hoverLink(href); };
    page_->onMissingAnchor = [this](const std::string& anchor) {
        notice_.emit(missingAnchorNotice(anchor, renderedURL_));
    };
    page_->onHeadingInView = [this] { headingInViewChanged_.emit(); };
    page_->onReadingPlace = [this] {
        placeTask_ = services_.scheduler.after(placeKeepingDelay, [this] { rememberReadingPlace(); });
    };
    page_->setAppearance(appearanceMode_);
    page_->find(findQuery_);
    showRendered();
}

void DocumentPaneModel::showRendered(ContentOrigin origin) {
    ++shownVersion_;
    // The place to open at goes with the first content of the document itself, not with what
    // the page showed before it.
    if (page_ && pendingArrival_ && renderedURL_ == url_ && currentText_) {
        page_->startAt(std::move(*pendingArrival_));
        pendingArrival_.reset();
    }
    if (page_) page_->show(renderedHTML_, renderedFolder(), origin);
    changed_.emit();
}

void DocumentPaneModel::setKeptWithinLimit(bool kept) {
    if (kept == keptWithinLimit_) return;
    keptWithinLimit_ = kept;
    changed_.emit();
}

const std::vector<OutlineHeading>& DocumentPaneModel::outline() {
    if (outlineVersion_ != shownVersion_) {
        outline_ = outlineOf(renderedHTML_.str());
        outlineVersion_ = shownVersion_;
    }
    return outline_;
}

void DocumentPaneModel::followLink(std::string_view href, bool aside) {
    const LinkTarget target = resolveLink(href, renderedURL_);
    switch (target.kind) {
        case LinkTarget::Kind::place:
            if (page_) page_->scrollToAnchor(target.fragment);
            return;
        case LinkTarget::Kind::document:
            if (target.path == renderedURL_ && !aside) {
                if (page_ && !target.fragment.empty()) page_->scrollToAnchor(target.fragment);
                return;
            }
            if (onOpenDocument) onOpenDocument(target.path, target.fragment, aside);
            return;
        case LinkTarget::Kind::openInApp: services_.workspace.openURL(fileURLString(target.path)); return;
        case LinkTarget::Kind::showInFolder: services_.workspace.revealFile(target.path); return;
        case LinkTarget::Kind::missing: notice_.emit(missingFileNotice(target.path, renderedURL_)); return;
        case LinkTarget::Kind::external: services_.workspace.openURL(target.url); return;
        case LinkTarget::Kind::nowhere: return;
    }
}

void DocumentPaneModel::hoverLink(std::string_view href) {
    std::string preview = href.empty() ? std::string() : linkPreview(href, renderedURL_);
    if (preview == hoveredLink_) return;
    hoveredLink_ = std::move(preview);
    hoveredLinkChanged_.emit();
}

void DocumentPaneModel::setTitle(std::string title) {
    if (title == title_) return;
    title_ = std::move(title);
    titleChanged_.emit();
}

void DocumentPaneModel::scheduleRender(std::string_view context) {
    renderTask_.reset();
    renderAgain_ = false;
    const std::uint64_t generation = ++renderGeneration_;
    const TimePoint start = services_.scheduler.now();
    const std::filesystem::path url = url_;
    auto completion = [this, generation, start, url, context = std::string(context)](DocumentRenderResult result) {
        const std::chrono::duration<double, std::milli> elapsed = services_.scheduler.now() - start;
        if (generation == renderGeneration_) renderTask_.reset();
        if (generation == renderGeneration_ && url == url_) apply(result, url, elapsed.count(), context);
        if (generation == renderGeneration_ && std::exchange(renderAgain_, false)) scheduleRender("file-change");
        log_.debug("Rendered " + displayBaseName(url) + " in " + decimalText(elapsed.count(), 1) + "ms [" + context
                   + "]");
    };
    // Only a document not shown yet is previewed: a save of one on screen keeps the page as it is
    // until the whole new version is there.
    std::function<void(std::string)> preview;
    if (!currentText_) {
        preview = [this, generation, url](std::string html) {
            if (generation != renderGeneration_ || url != url_ || currentText_) return;
            renderedHTML_ = std::move(html);
            renderedURL_ = url;
            hadRenderFailure_ = false;
            showRendered();
        };
    }
    renderTask_ = services_.renderService.render(url, maxBytes, std::move(completion), std::move(preview));
}

bool DocumentPaneModel::isSaveInProgress(const DocumentRenderResult& result, std::string_view context) const {
    if (context != "file-change" || !currentText_ || currentText_->empty() || hadRenderFailure_) return false;
    return result.isSuccess() ? result.document().text.empty() : result.error() == DocumentReadError::notFound;
}

void DocumentPaneModel::apply(const DocumentRenderResult& result, const std::filesystem::path& url, double ms,
                              std::string_view context) {
    if (isSaveInProgress(result, context)) {
        // The page and its place stay; a save that completes meanwhile is shown as any other, and
        // a file still empty or gone afterwards is shown as it is then.
        saveGraceTask_ = services_.scheduler.after(saveGrace, [this] { scheduleRender("save-grace"); });
        return;
    }
    saveGraceTask_.cancel();
    // A version of this document on the page already (not a failure notice) is a reload's.
    const bool shownBefore = currentText_ && !hadRenderFailure_ && !renderedHTML_.empty() && renderedURL_ == url;
    if (!result.isSuccess() && result.error() == DocumentReadError::tooLarge && shownBefore) {
        // A file that grows past the limit while read (a log, a generated report) keeps what it
        // showed, and its place, rather than turning into the limit's notice.
        setKeptWithinLimit(true);
        return;
    }
    setKeptWithinLimit(false);
    if (!result.isSuccess()) {
        hadRenderFailure_ = true;
        renderedHTML_ = failureFragment(url, result.error());
        renderedURL_ = url;
        showRendered();
        return;
    }
    const RenderedDocument& document = result.document();
    setTitle(document.title.value_or(std::string()));
    // The first render of a document always replaces the page: an empty document, or one whose
    // text equals the previous document's, would otherwise keep showing the previous page.
    const bool replace = hadRenderFailure_ || renderedHTML_.empty() || !currentText_ || document.text != *currentText_;
    currentText_ = document.text;
    hadRenderFailure_ = false;
    if (replace) {
        renderedHTML_ = document.html;
        renderedURL_ = url;
        showRendered(shownBefore ? ContentOrigin::reload : ContentOrigin::fresh);
    }
    if (services_.recordMetric) services_.recordMetric(context == "url-change" ? "switch_render_ms" : "render_ms", ms, context);
}

void DocumentPaneModel::startWatching() {
    const std::filesystem::path watched = url_;
    fileWatcher_ = FileWatcher::create(
        watched,
        [this, watched] {
            if (watched != url_) return;
            // A render under way is shown when it is in and the file rendered again then: a file
            // saved more often than it renders (a long document written every second) would
            // otherwise never be shown, each save cancelling the render before it.
            if (renderTask_) {
                renderAgain_ = true;
                return;
            }
            scheduleRender("file-change");
        },
        services_.scheduler);
}

}  // namespace inkwarden
