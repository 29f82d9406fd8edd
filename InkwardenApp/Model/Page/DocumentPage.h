#pragma once

#include "InkwardenApp/Model/Files/ReadingPlaces.h"
#include "InkwardenApp/Model/Navigation/AppearanceSettings.h"
#include "InkwardenApp/Model/Page/Arrival.h"
#include "InkwardenApp/Model/Page/BlockChanges.h"
#include "InkwardenApp/Model/Page/ContentPlan.h"
#include "InkwardenApp/Model/Rendering/SharedText.h"
#include "InkwardenApp/Platform/Clipboard.h"
#include "InkwardenApp/Platform/Scheduler.h"
#include "InkwardenApp/Platform/WebPage.h"
#include "InkwardenApp/Platform/Workspace.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace inkwarden {

// The body of a message that the page posted: a string, a number, or anything else.
using ScriptMessageBody = std::variant<std::monostate, std::string, double>;

enum class NavigationType { linkActivated, other };
enum class NavigationPolicy { allow, cancel };

// The only schemes that leave the page, for the system's browser or mail program.
inline constexpr std::array<std::string_view, 3> allowedExternalSchemes = {"https", "http", "mailto"};

// What a link to url hands to the system: url itself for https and http; for mailto, url with
// only the header fields a message is written from (to, cc, bcc, subject, body, in any case),
// since mail programs take others such as "attach" as a request to attach a local file; nothing
// for any other scheme.
std::optional<std::string> externalURL(std::string_view url);

// text with its percent escapes decoded; nothing for a malformed escape or an escaped NUL byte,
// which no file name or element id can hold.
std::optional<std::string> percentDecoded(std::string_view text);

// The lower-cased scheme of url when url parses as an absolute URI, else nothing.
std::optional<std::string> uriScheme(std::string_view url);

// The URI a page is loaded with: the folder's file URL with a trailing slash (without it, the last
// folder would be taken for a file and relative references would resolve in its parent), or
// "about:blank" without a folder.
std::string pageBaseURI(const std::optional<std::filesystem::path>& folder);

// The shortest decimal text that reads back as the same double, written as a JavaScript number
// literal ("0.0", "0.25", "1e-05").
std::string shortestDecimal(double value);

// How content reaches a page: the first content of a document, or a new version of the document
// the page shows, whose changed blocks the page marks.
enum class ContentOrigin { fresh, reload };

// One pane's page: the operations its pane asks of it (show this content, find, print, set the
// theme, scroll) and its answers to what the page and the engine report. Content goes by the plan
// ContentPlan makes: a whole-page load only when the page is created, when its web process has
// died, or when the document's folder changed; otherwise calls into the page script. Also answers
// the page's messages and navigations. Interface-thread only.
class DocumentPage {
public:
    static constexpr Duration scrollRestoreDelay = std::chrono::milliseconds(50);
    // A page that has not answered a call, or drawn a frame after one, this long after it was made
    // is ended (see pageStoppedAnswering). Generous: a loaded machine takes seconds to start a web
    // process, and the longest legitimate task, a 10 MB block that cannot be parted, takes several.
    static constexpr Duration answerBound = std::chrono::seconds(10);
    // What the pane shows in place of a page that was ended for not answering.
    static constexpr std::string_view stoppedAnsweringNotice =
        "<p style=\"color:var(--text-secondary);text-align:center;padding:4em 2em;font-family:var(--font-sans);\">"
        "<strong>This document stopped responding</strong><br><span style=\"font-size:0.85em;\">"
        "Its page was closed. The next document, or the next save of this one, opens in a new page."
        "</span></p>";

    // Makes the complete page from a fragment and the theme to force (none follows the desktop).
    using PageBuilder = std::function<std::string(std::string_view fragment, std::optional<AppearanceMode> theme)>;

    // Starts the first whole-page load into page: html, whose relative links and images resolve in
    // folder, in the appearance mode. Links go to workspace; the delayed scroll restores run on
    // scheduler.
    DocumentPage(WebPage& page, Workspace& workspace, Clipboard& clipboard, Scheduler& scheduler, PageBuilder buildPage,
                 SharedText html, std::optional<std::filesystem::path> folder, AppearanceMode mode);
    DocumentPage(const DocumentPage&) = delete;
    DocumentPage& operator=(const DocumentPage&) = delete;

    // Shows html, from folder, keeping the reader's place; nothing when the page holds it already.
    // A reload marks the blocks that differ from what the page showed, when the page can take the
    // difference block by block; the first content of a document marks nothing.
    void show(const SharedText& html, const std::optional<std::filesystem::path>& folder,
              ContentOrigin origin = ContentOrigin::fresh);
    // The next content shown is another document, which opens at arrival.
    void startAt(Arrival arrival);
    // Follows mode: forces light or dark, or follows the desktop; nothing when it already does.
    void setAppearance(AppearanceMode mode);
    // Marks every match of query and makes the first current; an empty query clears the marks.
    // Nothing when query is what the page was last asked to find.
    void find(const std::string& query);
    // Makes the next match current, wrapping at the end.
    void findNext();
    // Makes the previous match current, wrapping at the start.
    void findPrevious();
    // Shows the print dialog for the page.
    void print();
    // Scrolls to fraction of the page's height (0 the top, 1 the bottom) once scrollRestoreDelay
    // has passed, so that content sent just before has been laid out.
    void scrollTo(double fraction);
    // Where the reader is, as the page last reported it: 0 at the top, 1 at the bottom.
    double scrollFraction() const { return scrollFraction_; }
    // The reading place there, as the page last reported it.
    const ReadingPlace& readingPlace() const { return readingPlace_; }
    // The index of the heading the reader is in, in document order; -1 before the first.
    int headingInView() const { return headingInView_; }
    // Scrolls to the element that anchor (percent-decoded, without "#") names; onMissingAnchor
    // hears of an anchor the page does not hold.
    void scrollToAnchor(const std::string& anchor);
    // Scrolls to the heading at index of the content's headings in document order.
    void scrollToHeading(std::size_t index);

    // Called when a mouse button goes down in the page.
    std::function<void()> onActivated;
    // A link followed in the page, with its href as the document wrote it; aside for the other
    // pane. Without it, links go to the system when their scheme is allowed, else nowhere.
    std::function<void(std::string_view href, bool aside)> onLink;
    // The pointer or the keyboard moved onto a link (its href as written) or off every link ("").
    std::function<void(std::string_view href)> onLinkHover;
    // An anchor to scroll to, asked for or arrived at, that the page does not hold.
    std::function<void(const std::string& anchor)> onMissingAnchor;
    // The heading the reader is in changed (headingInView).
    std::function<void()> onHeadingInView;
    // The page reported the reading place after the reader scrolled (readingPlace).
    std::function<void()> onReadingPlace;

    // The page of the latest whole-page load has been parsed and its script runs, though its
    // images may still be loading: page calls reach it from now on, and a theme that changed while
    // it loaded is fixed.
    void pageReady();
    // A whole-page load has finished: does what pageReady does if that has not been reported, and
    // restores a scroll position that a reload has to bring back.
    void didFinishNavigation();
    // The page's web process has gone: reloads the last content, to be scrolled where it was, or
    // shows the notice when the process was ended for not answering.
    void webContentProcessDidTerminate();
    // The page did not answer in time and its web process is being ended. What it held may be what
    // held it, so its pane then shows a notice instead of loading it again, and the next different
    // content gets a page of its own.
    void pageStoppedAnswering();
    // A message from the page on one of PageInterface::messageChannels.
    void didReceiveScriptMessage(std::string_view channel, const ScriptMessageBody& body);
    // Whether a navigation to url may happen. The page never leaves itself: a link to one of its
    // own anchors scrolls the page there; any other link goes to the system when its scheme is
    // allowed, or nowhere; other navigations may only load the page itself (the bridge's own
    // loads), so that nothing, a file dropped on the view included, replaces the document.
    NavigationPolicy decidePolicy(NavigationType type, std::string_view url);

private:
    // The content a whole-page load carries, kept until that load has finished.
    struct PageLoad {
        SharedText html;
        std::optional<AppearanceMode> theme;
        std::size_t shownBytes = 0;  // how much of html the page carries; the rest follows the load
        bool grown = false;          // html grew after the load began, from the start the page carries
        // What follows shownBytes, cut for appending when known before the load ends; views html.
        std::optional<FragmentParts> rest;
    };

    // Carries out plan, made for bringing the page to html.
    void carryOut(ContentPlan plan, const SharedText& html);
    // Has the page mark the blocks that changes names, once the content they describe is in it.
    void markChanges(const BlockChanges& changes);
    void fullLoad(const SharedText& html, const std::optional<std::filesystem::path>& folder,
                  std::optional<AppearanceMode> theme);
    void reloadRemembered();
    void showStoppedAnsweringNotice();
    // Replaces the whole content by html; a failure reloads the page with the latest content.
    void replaceContent(const std::string& html, double fraction);
    // Replaces only the blocks that plan names; a refusal replaces the whole content.
    void updateBlocks(const ContentPlan& plan, double fraction);
    // Has the page append parts.rest; a failure reloads the page with the latest content.
    void appendContent(const FragmentParts& parts, double fraction);
    // Sends the find query again once content has grown past what the page showed when it was asked.
    void findAgainInGrownContent();
    // Appends the rest of a long fragment to a page that has just loaded its start once the page
    // has drawn its first frame: taking in megabytes of arguments holds the page's thread for
    // most of a second, which would otherwise come before the page first shows anything. At once
    // when no call is held for that frame. parts views html.
    void appendAfterFirstFrame(const SharedText& html, const FragmentParts& parts, double fraction, bool findAgain);
    // Holds that append, and html with it, until the page has drawn its first frame.
    void holdAppend(const SharedText& html, const FragmentParts& parts, double fraction, bool findAgain);
    // Sends the calls held for the first frame now: a call that depends on the content must
    // come after them.
    void sendHeldCalls();
    // The completion of a content call: a page that refused the call (or died) is loaded anew with
    // the latest content, restoring fraction.
    std::function<void(bool)> reloadIfRefused(double fraction);
    void openExternally(std::string_view url);
    // Scrolls the page to the arrival of the document now shown, once.
    void arrive();
    void readReadingPlace(std::string_view json);
    void sendTheme(AppearanceMode mode);

    WebPage& page_;
    Workspace& workspace_;
    Clipboard& clipboard_;
    Scheduler& scheduler_;
    PageBuilder buildPage_;

    SharedText shown_;                             // the content the page was last sent
    std::optional<std::filesystem::path> folder_;  // the folder the page was loaded in
    AppearanceMode appearance_;
    std::string findQuery_;
    double scrollFraction_ = 0;
    double pendingScrollRestore_ = 0;
    ReadingPlace readingPlace_;
    int headingInView_ = -1;
    std::optional<Arrival> arrival_;  // where the next content shown opens, being another document

    std::optional<PageLoad> loading_;
    bool stoppedAnswering_ = false;  // the process now ending was ended for not answering
    bool showsNotice_ = false;       // the page shows that notice, not shown_
    long loads_ = 0;                 // counts whole-page loads
    // Calls held until the page loaded last has drawn its first frame, in order; none once it has.
    std::vector<std::function<void()>> heldCalls_;
    std::vector<ScheduledTask> scrollRestores_;
    // Page calls complete after an unknown time; their completions check this before acting.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace inkwarden
