#pragma once

#include "InkwardenApp/Model/Files/FileWatcher.h"
#include "InkwardenApp/Model/Files/ReadingPlaces.h"
#include "InkwardenApp/Model/Navigation/AppearanceSettings.h"
#include "InkwardenApp/Model/Page/Arrival.h"
#include "InkwardenApp/Model/Page/DocumentPage.h"
#include "InkwardenApp/Model/Page/Outline.h"
#include "InkwardenApp/Model/Rendering/DocumentRenderService.h"
#include "InkwardenApp/Model/Rendering/SharedText.h"
#include "InkwardenApp/Platform/Clipboard.h"
#include "InkwardenApp/Platform/Log.h"
#include "InkwardenApp/Platform/Scheduler.h"
#include "InkwardenApp/Platform/Workspace.h"

#include <sigc++/signal.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace inkwarden {

// The notice a pane shows instead of a document that cannot be read: the error's title above the
// file's name, both escaped for HTML.
std::string failureFragment(const std::filesystem::path& url, DocumentReadError error);

// Hands a timing to the performance metrics without waiting for them.
using MetricRecorder = std::function<void(std::string_view metric, double ms, std::string_view context)>;

// What a document pane works with.
struct PaneServices {
    DocumentRenderService& renderService;
    Workspace& workspace;  // where links to web pages, mail and other files go
    Clipboard& clipboard;  // where the page's copy buttons copy to
    Scheduler& scheduler;
    MetricRecorder recordMetric;
    ReadingPlaces* readingPlaces = nullptr;  // none: reading places are neither kept nor restored
};

// The text the pane says for a link that leads nowhere: "No such file: docs/setup.md" (the
// path relative to the document's folder) or "No heading #install in guide.md".
std::string missingFileNotice(const std::filesystem::path& file, const std::filesystem::path& document);
std::string missingAnchorNotice(std::string_view anchor, const std::filesystem::path& document);
// What the pane shows at its bottom edge while the pointer is on a link written as href in
// document: a web or mail address as it is, a local file as its path relative to the document's
// folder (with its fragment), marked " — not found" when it is not there; empty for a link that
// leads nowhere.
std::string linkPreview(std::string_view href, const std::filesystem::path& document);

// The state and behaviour of one document pane, without its widgets: it asks the render service
// for its document, keeps what the page should show, watches the file and renders again when it
// changes, and holds the find bar's query. What the page shows it hands to the pane's page object,
// which the pane's view attaches; without one it only keeps it. Renders are scheduled,
// not awaited: each new one makes the earlier ones obsolete, and a generation number keeps a late
// answer from replacing a newer one. Interface-thread only.
class DocumentPaneModel {
public:
    // The largest document a pane reads, in bytes (decimal: ten million, not 10 MiB).
    static constexpr std::int64_t maxBytes = 10'000'000;
    // How long a shown document that has just become empty or vanished is taken for a save in
    // progress: editors that truncate the file before writing it, or delete and re-create it,
    // leave it so for a moment, and showing that moment blanks the page and loses the place.
    static constexpr Duration saveGrace = std::chrono::milliseconds(500);
    // How long after the reader stops scrolling the reading place is kept, so that a session that
    // ends without closing the window (a logout, a crash) loses at most this much of it.
    static constexpr Duration placeKeepingDelay = std::chrono::seconds(2);

    using MetricRecorder = inkwarden::MetricRecorder;

    // A pane for the document at url in the given appearance, opening at arrival; nothing is read
    // until it appears.
    DocumentPaneModel(std::filesystem::path url, AppearanceMode appearanceMode, PaneServices services,
                      std::optional<Arrival> arrival = std::nullopt);
    ~DocumentPaneModel();
    DocumentPaneModel(const DocumentPaneModel&) = delete;
    DocumentPaneModel& operator=(const DocumentPaneModel&) = delete;

    // The pane came into view: renders its document and starts watching the file.
    void appear();
    // The pane left the view: drops the render in flight and the watcher.
    void disappear();

    // Inputs from the window. Each acts only when the value changes.
    const std::filesystem::path& url() const { return url_; }
    // Shows another document: the page keeps the previous one until the new one has rendered.
    // The new one opens at arrival, else where the reader left it before, else at its top; the
    // reading place in the one left is kept.
    void setURL(std::filesystem::path url, std::optional<Arrival> arrival = std::nullopt);
    AppearanceMode appearanceMode() const { return appearanceMode_; }
    void setAppearanceMode(AppearanceMode mode);
    bool showFindBar() const { return showFindBar_; }
    // Opening the find bar asks for the focus of its field; closing it empties the query.
    void setShowFindBar(bool show);
    // Called when a mouse button goes down in the page.
    std::function<void()> onActivated;
    // Called when the reader closes the find bar.
    std::function<void()> onDismissFind;
    // Called for a link to another Markdown document (with the fragment it names, empty for
    // none), to be shown in this pane, or in the other one when aside.
    std::function<void(const std::filesystem::path& document, const std::string& fragment, bool aside)> onOpenDocument;

    // Find bar actions.
    const std::string& findQuery() const { return findQuery_; }
    // Every edit of the field: the page finds again.
    void setFindQuery(std::string query);
    // Return in the field, or the next-match button.
    void findNext();
    // Shift+Return in the field, or the previous-match button.
    void findPrevious();
    // Escape in the field, or the close button: empties the query and closes the bar.
    void dismissFind();

    // What the page shows: the rendered fragment, or a failure notice.
    const std::string& renderedHTML() const { return renderedHTML_.str(); }
    // The Markdown text of the last successful render of this document; empty after a change of url.
    const std::string& currentText() const { return currentText_ ? currentText_->str() : empty_; }
    bool hadRenderFailure() const { return hadRenderFailure_; }
    // Whether the file has grown past maxBytes while shown: the page keeps the last version that
    // was within the limit, and the pane says so above it (overLimitNotice).
    bool showsVersionWithinLimit() const { return keptWithinLimit_; }
    static constexpr std::string_view overLimitNotice =
        "This file has grown past the 10 MB limit. Shown as it was before.";
    // The title the front matter of this document gave at its last successful render, for the
    // header bar to name it by; empty without one and after a change of url. A failure keeps it,
    // as it keeps currentText: the document is still the one it names.
    const std::string& title() const { return title_; }
    std::uint64_t renderGeneration() const { return renderGeneration_; }
    bool isWatching() const { return fileWatcher_ != nullptr; }
    bool isRendering() const { return renderTask_.has_value(); }
    // The folder of the document that renderedHTML came from, where the page resolves its links
    // and images, so that the page changes folder together with its content.
    std::filesystem::path renderedFolder() const { return renderedURL_.parent_path(); }
    // Where the reader is in the document: 0 at the top, 1 at the bottom; 0 without a page, and
    // while the page still shows the document before.
    double scrollFraction() const { return page_ && renderedURL_ == url_ ? page_->scrollFraction() : 0; }

    // The pane's page, made by its view with what renderedHTML and renderedFolder held then: it
    // shows every later change, and the find and the appearance go to it. Null detaches it.
    void attachPage(DocumentPage* page);
    DocumentPage* page() const { return page_; }

    // Follows a link written as href in the document shown: a place in it scrolls there, another
    // Markdown document goes to onOpenDocument, other local files to the workspace (opened or
    // shown in the file manager, never run), web and mail addresses to the system; a link that
    // leads nowhere posts a notice.
    void followLink(std::string_view href, bool aside);
    // The link under the pointer changed (empty: none): updates linkPreview.
    void hoverLink(std::string_view href);
    // What the pane's bottom edge shows for the link under the pointer; empty for none.
    const std::string& hoveredLink() const { return hoveredLink_; }
    // The headings of what the page shows, in document order; worked out again only after the
    // content changed.
    const std::vector<OutlineHeading>& outline();
    // The index in outline() of the heading the reader is in; -1 before the first or without a page.
    int headingInView() const { return page_ ? page_->headingInView() : -1; }
    // Keeps the reading place of the document shown, for when it is opened again.
    void rememberReadingPlace();

    // Emitted after anything that the web view or the find bar shows has changed.
    sigc::signal<void()>& changed() { return changed_; }
    // Emitted when the find field should take the keyboard focus.
    sigc::signal<void()>& focusFindField() { return focusFindField_; }
    // Emitted when title changes.
    sigc::signal<void()>& titleChanged() { return titleChanged_; }
    // Emitted with a short text for the reader: a link that leads nowhere.
    sigc::signal<void(const std::string&)>& notice() { return notice_; }
    // Emitted when hoveredLink changes.
    sigc::signal<void()>& hoveredLinkChanged() { return hoveredLinkChanged_; }
    // Emitted when headingInView changes.
    sigc::signal<void()>& headingInViewChanged() { return headingInViewChanged_; }

private:
    void scheduleRender(std::string_view context);
    void apply(const DocumentRenderResult& result, const std::filesystem::path& url, double ms,
               std::string_view context);
    void startWatching();
    bool isSaveInProgress(const DocumentRenderResult& result, std::string_view context) const;
    // Hands what the page should show to the page, if there is one, and tells the view.
    void showRendered(ContentOrigin origin = ContentOrigin::fresh);
    void setTitle(std::string title);
    void setKeptWithinLimit(bool kept);

    // Where the document at url opens: arrival when given, else its reading place, else its top.
    Arrival arrivalAt(const std::filesystem::path& url, std::optional<Arrival> arrival) const;

    std::filesystem::path url_;
    AppearanceMode appearanceMode_;
    bool showFindBar_ = false;
    DocumentPage* page_ = nullptr;

    PaneServices services_;
    // Where the document opens, handed to the page with the document's first content.
    std::optional<Arrival> pendingArrival_;
    std::string hoveredLink_;
    std::vector<OutlineHeading> outline_;
    std::uint64_t shownVersion_ = 1;    // counts what showRendered has shown
    std::uint64_t outlineVersion_ = 0;  // the shownVersion_ outline_ was worked out for
    Log log_{"DocumentPane"};

    bool inView_ = false;
    SharedText renderedHTML_;
    std::filesystem::path renderedURL_;      // the document renderedHTML came from
    std::optional<SharedText> currentText_;  // none until this document has rendered once
    bool hadRenderFailure_ = false;
    bool keptWithinLimit_ = false;
    std::string title_;
    std::unique_ptr<FileWatcher> fileWatcher_;
    std::optional<RenderRequest> renderTask_;
    ScheduledTask saveGraceTask_;  // a look again once a save in progress should have ended
    ScheduledTask placeTask_;      // keeps the reading place once the reader has stopped scrolling
    std::uint64_t renderGeneration_ = 0;
    bool renderAgain_ = false;  // the file changed while the render under way read it
    std::string findQuery_;

    sigc::signal<void()> changed_;
    sigc::signal<void()> focusFindField_;
    sigc::signal<void()> titleChanged_;
    sigc::signal<void(const std::string&)> notice_;
    sigc::signal<void()> hoveredLinkChanged_;
    sigc::signal<void()> headingInViewChanged_;
    static inline const std::string empty_;
};

}  // namespace inkwarden
