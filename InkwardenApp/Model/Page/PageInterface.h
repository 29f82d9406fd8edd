#pragma once

#include <array>

// The interface between the host and the script that runs in every document page
// (Resources/page-script/, its host.js): the global functions the host calls and the message
// channels the page answers on. The bridge, the web view widget and the tests all name them from
// here, so that a renamed function or channel is renamed once.
namespace inkwarden::PageInterface {

// Page functions, as the texts the host runs. String arguments travel as the named arguments of
// an asynchronous call ("html", "query"), never spliced into the text.
inline constexpr const char* updateContent = "updateContent(html);";
// Replaces only the blocks between the first keepFront and the last keepBack ones, which span from
// up to to in the content shown (UTF-16 code units).
inline constexpr const char* updateContentBlocks =
    "updateContentBlocks(shownShape, keepFront, keepBack, html, from, to);";
// Appends html to the content in slices, cut at the block starts listed in cuts; html begins at
// at in the whole content (UTF-16 code units). The html of a long append may come ahead of it in
// pieces, each given to receiveContent: appendContent then takes the pieces received, in order,
// followed by its own html.
inline constexpr const char* appendContent = "appendContent(html, cuts, at);";
inline constexpr const char* receiveContent = "receiveContent(html);";
// Finishes once the page has drawn its next frame, or after a second when it is not being drawn.
inline constexpr const char* afterNextFrame = "return afterNextFrame();";
// Appends at once whatever content is still waiting to be appended.
inline constexpr const char* finishContent = "finishContent();";
inline constexpr const char* findInPage = "findInPage(query);";
inline constexpr const char* findNext = "findNext();";
inline constexpr const char* findPrev = "findPrev();";
// Answers [the index of the current match, -1 for none; the number of matches].
inline constexpr const char* findStatus = "findStatus()";
inline constexpr const char* setThemeLight = "setTheme('light')";
inline constexpr const char* setThemeDark = "setTheme('dark')";
inline constexpr const char* setThemeAutomatic = "setTheme(null)";
// Followed by the fraction and a closing parenthesis.
inline constexpr const char* restoreScrollOpening = "restoreScroll(";
// Scrolls to the reading place "offset" CSS pixels below the heading with the id "heading", or to
// "fraction" of the page without that heading (both numbers as decimal text).
inline constexpr const char* restorePlace = "restorePlace(heading, offset, fraction);";
// Scrolls to the element that "anchor" names; fails when the page holds none.
inline constexpr const char* scrollToAnchor = "scrollToAnchor(anchor);";
// Scrolls to the heading at "index" of the content's headings in document order.
inline constexpr const char* scrollToHeading = "scrollToHeading(index);";
// The page keeps the reader's place through the next change of its size (a zoom).
inline constexpr const char* keepPlace = "keepPlace()";
// Marks the blocks a reload changed; shape describes every block of the new content, changed and
// removedBefore list block indexes (BlockChanges).
inline constexpr const char* showChanges = "showChanges(shape, changed, removedBefore);";

// The names of the functions above, as the page script declares them.
inline constexpr std::array<const char*, 17> functionNames = {
    "updateContent",   "updateContentBlocks", "appendContent", "receiveContent", "finishContent",
    "afterNextFrame",  "setTheme",            "restoreScroll", "restorePlace",   "scrollToAnchor",
    "scrollToHeading", "findInPage",          "findNext",      "findPrev",       "findStatus",
    "keepPlace",       "showChanges"};

// Message channels the page posts on (window.webkit.messageHandlers.NAME).
// A link followed: the string body is its href as the document wrote it; "openURLAside" for the
// other pane (Ctrl or the middle button).
inline constexpr const char* openURLChannel = "openURL";
inline constexpr const char* openURLAsideChannel = "openURLAside";
// The pointer or the keyboard moved onto a link (its href as written) or off every link ("").
inline constexpr const char* linkHoverChannel = "linkHover";
inline constexpr const char* scrollPositionChannel = "scrollPosition";
inline constexpr const char* paneActivatedChannel = "paneActivated";
// A code block's copy button: the string body goes on the clipboard.
inline constexpr const char* copyTextChannel = "copyText";
// Where the reader is, after each burst of scrolling: a JSON object {heading, offset, fraction}.
inline constexpr const char* readingPlaceChannel = "readingPlace";
// The index of the heading the reader is in (-1 before the first), whenever it changes.
inline constexpr const char* headingInViewChannel = "headingInView";

// Every channel, in the order the web view registers them.
inline constexpr std::array<const char*, 8> messageChannels = {
    openURLChannel,  openURLAsideChannel, linkHoverChannel,    scrollPositionChannel,
    paneActivatedChannel, copyTextChannel, readingPlaceChannel, headingInViewChannel};

// The class of the find's marks, and the one that the current match carries besides it.
inline constexpr const char* findHighlightClass = "find-highlight";
inline constexpr const char* findCurrentClass = "find-current";

}  // namespace inkwarden::PageInterface
