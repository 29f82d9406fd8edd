// Runs once in every document page, injected at document end after the highlighter library.
// Globals are declared with var and function so that the host can call them by name; those it
// calls stand together at the end, under "Called by the host". The host hears back only through
// the three message handlers "openURL", "paneActivated" and "scrollPosition".

// Code highlighting. A large document holds thousands of code blocks, and highlighting all of
// them takes seconds, so a page highlights the first blocks for at most highlightBudgetMs at once
// and the rest in slices between frames, each slice taking the blocks near the viewport first when
// the page has been laid out or scrolled since the last one. Every block ends up highlighted exactly as one
// pass over them all would leave it.
var highlightQueue = [];        // blocks still waiting, in document order; empty when all are done
var highlightQueueNext = 0;     // the first entry of highlightQueue that may still be waiting
var highlightGeneration = 0;    // counts content replacements, so that old slices stop
var highlightViewMoved = false; // the page was laid out anew or scrolled since the last slice
var highlightBudgetMs = 50;     // highlighting done at once, before the page is first shown
// Each slice changes the page, and the engine lays the whole page out again before the next one:
// on a 10 MB document that takes longer than the slice itself. A slice therefore runs at least
// highlightSliceMs and at least as long as the engine took since the previous slice (up to
// highlightSliceMaxMs), so that highlighting gets about half of the time and finishes in a few
// dozen slices instead of thousands.
var highlightSliceMs = 50;
var highlightSliceMaxMs = 1000;
var highlightSliceEnd = 0;      // when the previous slice ended, 0 before the first

// Slices run as tasks of their own, so the engine lays out, paints and handles input between
// them. The timer is captured once, so that a page replacing its timers later does not stop them.
var scheduleHighlightSlice = (function () {
    var setTimer = window.setTimeout.bind(window);
    return function (work) { setTimer(work, 0); };
})();

// A block that makes the highlighter throw stays plain; the other blocks and the rest of this
// script go on.
function highlightBlock(block) {
    try {
        hljs.highlightElement(block);
    } catch (e) {
        // The block stays as plain text.
    }
}

function endHighlightQueue() {
    highlightQueue = [];
    highlightQueueNext = 0;
    highlightSliceEnd = 0;
}

// The waiting blocks within one viewport height above or below the viewport. The queue is in
// document order, so their tops only grow: a binary search finds the first one.
function blocksNearViewport(blocks) {
    var margin = window.innerHeight;
    var low = 0;
    var high = blocks.length;
    while (low < high) {
        var middle = (low + high) >> 1;
        if (blocks[middle].getBoundingClientRect().bottom < -margin) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    var near = [];
    for (var i = low; i < blocks.length; i++) {
        if (blocks[i].getBoundingClientRect().top > window.innerHeight + margin) {
            break;
        }
        near.push(blocks[i]);
    }
    return near;
}

// The blocks that a scroll has brought near the viewport go first.
function highlightNearViewport() {
    var waiting = highlightQueue.slice(highlightQueueNext).filter(Boolean);
    var near = blocksNearViewport(waiting);
    for (var i = 0; i < near.length; i++) {
        highlightQueue[highlightQueue.indexOf(near[i], highlightQueueNext)] = null;
        highlightBlock(near[i]);
    }
}

// One slice: the blocks near the viewport when it has moved, then blocks in document order for
// the slice's length, at least one. A slice left over from content that has since been replaced stops at once.
function highlightSlice(generation) {
    if (generation !== highlightGeneration) {
        return;
    }
    var start = performance.now();
    var length = highlightSliceMs;
    if (highlightSliceEnd > 0) {
        length = Math.min(highlightSliceMaxMs, Math.max(highlightSliceMs, start - highlightSliceEnd));
    }
    if (highlightViewMoved) {
        highlightViewMoved = false;
        highlightNearViewport();
    }
    while (highlightQueueNext < highlightQueue.length) {
        var block = highlightQueue[highlightQueueNext++];
        if (block) {
            highlightBlock(block);
        }
        if (performance.now() - start >= length) {
            break;
        }
    }
    highlightSliceEnd = performance.now();
    if (highlightQueueNext < highlightQueue.length) {
        scheduleHighlightSlice(function () { highlightSlice(generation); });
    } else {
        endHighlightQueue();
    }
}

// Highlights every block that is still waiting, at once.
function finishHighlighting() {
    while (highlightQueueNext < highlightQueue.length) {
        var block = highlightQueue[highlightQueueNext++];
        if (block) {
            highlightBlock(block);
        }
    }
    endHighlightQueue();
}

function highlightCodeBlocks(root) {
    highlightCodeList(root.querySelectorAll('pre code'));
}

// Highlights blocks, a list in document order, as highlightCodeBlocks does; the slices of an
// earlier list stop.
function highlightCodeList(blocks) {
    endHighlightQueue();
    highlightGeneration++;
    var start = performance.now();
    var i = 0;
    while (i < blocks.length && performance.now() - start < highlightBudgetMs) {
        highlightBlock(blocks[i++]);
    }
    if (i === blocks.length) {
        return;
    }
    // The first slice starts with the blocks in view. Finding them needs the page laid out, which
    // forced here would cost more than the layout the engine is about to do anyway; so the first
    // slice waits for the next frame, by which that layout has been done.
    highlightQueue = Array.prototype.slice.call(blocks, i);
    highlightQueueNext = 0;
    highlightViewMoved = true;
    var generation = highlightGeneration;
    requestAnimationFrame(function () {
        scheduleHighlightSlice(function () { highlightSlice(generation); });
    });
}

// Adds the items of list, an array or a node list, to the end of array. One at a time: a
// document may have more of them than a call takes arguments.
function appendAll(array, list) {
    for (var i = 0; i < list.length; i++) {
        array.push(list[i]);
    }
}

// Adds blocks, a list in document order that follows every block already known, to the ones
// waiting; highlighting starts in slices when none is under way.
function queueHighlighting(blocks) {
    if (blocks.length === 0) {
        return;
    }
    if (highlightQueueNext < highlightQueue.length) {
        appendAll(highlightQueue, blocks);
        return;
    }
    endHighlightQueue();
    highlightGeneration++;
    appendAll(highlightQueue, blocks);
    var generation = highlightGeneration;
    scheduleHighlightSlice(function () { highlightSlice(generation); });
}

if (typeof hljs !== 'undefined') {
    hljs.configure({ ignoreUnescapedHTML: true });
    highlightCodeBlocks(document);
}

// Long content arrives in parts. Parsing, styling and laying out a 10 MB document takes many
// seconds, so the host gives the page its first screens at once and the rest to append, cut where
// top-level blocks begin. The page appends the parts in slices between frames, so that it is
// shown and scrolls while the rest comes in. Whatever needs the whole content laid out (print,
// heading jumps, the bottom of the page, a scroll restore, a block update) appends the rest at
// once first, so it acts on exactly the content that one replacement would have given. A find
// needs only the text: it parses the parts that may hold a match without adding them to the page
// (parsing all of them is what takes the engine its seconds) and marks its matches there.
var pendingContent = null;       // the parts still to append, or null: see appendNextPart
var pendingGeneration = 0;       // counts content replacements, so that old slices stop
var contentSliceMs = 30;         // appending done per slice, at least one part
// Every part appended makes the next frame lay it out, which takes several times as long as
// appending it; slices therefore grow with the engine's time as highlighting slices do, but stop
// at contentSliceMaxMs so that the page still answers input every few hundred milliseconds.
var contentSliceMaxMs = 200;
var contentSliceEnd = 0;         // when the previous slice ended
var pendingFindMark = null;      // a find's current match still among the parts, shown once appended
var receivedContent = [];        // the pieces of the next append's html that came ahead of it

// Parses html as children of the content would be read, in a detached element of the same kind,
// where nothing in it runs, loads or is laid out.
function parseForContent(html) {
    var holder = document.createElement(document.getElementById('content').localName);
    holder.innerHTML = html;
    return holder;
}

// Moves the first count nodes of holder to the end of the content; the new code blocks wait for
// highlighting and the new headings join the caches (they follow every heading already there, so
// the caches stay in document order).
function moveToContent(holder, count) {
    var content = document.getElementById('content');
    // Text that continues the content's last text node joins it, as one parse of both would.
    var last = content.lastChild;
    if (count > 0 && last && last.nodeType === Node.TEXT_NODE && holder.firstChild
        && holder.firstChild.nodeType === Node.TEXT_NODE) {
        last.appendData(holder.firstChild.data);
        holder.removeChild(holder.firstChild);
        count--;
    }
    var fragment = document.createDocumentFragment();
    while (count-- > 0 && holder.firstChild) {
        fragment.appendChild(holder.firstChild);
    }
    var headingsAll = fragment.querySelectorAll('h1, h2, h3, h4, h5, h6');
    var headingsH1H2 = fragment.querySelectorAll('h1, h2');
    var code = typeof hljs !== 'undefined' ? waitingCode(fragment.querySelectorAll('pre code')) : [];
    content.appendChild(fragment);
    appendAll(cachedHeadingsAll, headingsAll);
    appendAll(cachedHeadingsH1H2, headingsH1H2);
    queueHighlighting(code);
}

// The blocks of list that are not highlighted yet: a find highlights the ones it marks first.
function waitingCode(list) {
    return Array.prototype.filter.call(list, function (block) { return !block.dataset.highlighted; });
}

function appendToContent(html) {
    var holder = parseForContent(html);
    moveToContent(holder, holder.childNodes.length);
}

// The parts are { html, bounds, next, parsed }: the text of the rest, the offsets where its parts
// begin and end, the next part to append, and the parts a find has parsed already, by number,
// each a holder of its nodes. A part is appended from its holder, or else parsed as it goes.
function appendNextPart() {
    var parts = pendingContent;
    var index = parts.next++;
    if (parts.next === parts.bounds.length - 1) {
        pendingContent = null;
    }
    var holder = parts.parsed[index] || parseForContent(partHTML(parts, index, index + 1));
    delete parts.parsed[index];
    moveToContent(holder, holder.childNodes.length);
}

// The html of the parts from first up to, not including, end; the rest is cut at block starts,
// so a run of parts parses as one piece exactly as it does part by part.
function partHTML(parts, first, end) {
    return parts.html.substring(parts.bounds[first], parts.bounds[end]);
}

// The parts still waiting whose text may hold q, parsed where they are and kept so for the slices
// that append them and for later finds; their holders, with those parsed by earlier finds, in
// document order. Parsing is what takes the engine its time, so the parts' HTML is read first.
function pendingPartsHolding(q) {
    var parts = pendingContent;
    if (!parts) {
        return [];
    }
    var holders = [];
    var needle = withPlainSigmas(q);
    for (var i = parts.next; i < parts.bounds.length - 1; i++) {
        var html = parts.parsed[i] ? null : partHTML(parts, i, i + 1);
        if (html !== null && htmlMayHold(html, needle)) {
            parts.parsed[i] = parseForContent(html);
        }
        if (parts.parsed[i]) {
            holders.push(parts.parsed[i]);
        }
    }
    return holders;
}

// Text lowered one code point at a time keeps a final sigma where lowering a whole text may make
// one; with every final sigma made plain, both read the same.
function withPlainSigmas(text) {
    return text.replace(/\u03c2/g, '\u03c3');
}

// Whether a text node parsed from html may hold needle, a query folded as foldText folds it, then
// by withPlainSigmas. Every text node's text, folded so, is a stretch of what
// remains of html without its markup, with its character references read and the same folding:
// false is certain, true only possible. What that reading cannot follow (elements whose content
// is read raw, a reference it does not know) answers true.
var RAW_CONTENT = /<(?:script|style|textarea|title|xmp|iframe|noembed|noframes|noscript|plaintext)[\s\/>]|<!\[CDATA\[|\0/i;
// Attribute values stand in double quotes after "=", as the renderer writes them; a name may hold
// any other character but ">", quotes included. Other markup opened by "<!" or "<?" ends at the
// first ">", as a parser reads it.
var MARKUP = /<!--[\s\S]*?-->|<[A-Za-z\/](?:="[^"]*"|[^>])*>|<[!?][^>]*>/g;
var REFERENCE = /&(?:#[xX]([0-9a-fA-F]{1,6})|#([0-9]{1,7})|([A-Za-z][A-Za-z0-9]*))(;?)/g;
var NAMED_REFERENCES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };
function htmlMayHold(html, needle) {
    if (RAW_CONTENT.test(html)) {
        return true;
    }
    var unsure = false;
    var text = html.replace(MARKUP, '').replace(REFERENCE, function (whole, hex, decimal, name, semicolon) {
        if (!semicolon) {
            unsure = true;
            return whole;
        }
        if (name) {
            if (Object.prototype.hasOwnProperty.call(NAMED_REFERENCES, name)) {
                return NAMED_REFERENCES[name];
            }
            unsure = true;
            return whole;
        }
        var code = hex ? parseInt(hex, 16) : parseInt(decimal, 10);
        if ((code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xd7ff) || (code >= 0xe000 && code <= 0x10ffff)) {
            return String.fromCodePoint(code);
        }
        unsure = true;
        return whole;
    });
    return unsure || withPlainSigmas(text.replace(/\r\n?/g, '\n').toLowerCase()).indexOf(needle) >= 0;
}

// Each slice waits for a frame, so that the parts before it are laid out and drawn and input is
// handled in between.
function scheduleContentSlice() {
    var generation = pendingGeneration;
    requestAnimationFrame(function () {
        scheduleHighlightSlice(function () { appendContentSlice(generation); });
    });
}

function appendContentSlice(generation) {
    if (generation !== pendingGeneration || !pendingContent) {
        return;
    }
    var start = performance.now();
    var length = contentSliceMs;
    if (contentSliceEnd > 0) {
        length = Math.min(contentSliceMaxMs, Math.max(contentSliceMs, start - contentSliceEnd));
    }
    do {
        appendNextPart();
    } while (pendingContent && performance.now() - start < length);
    contentSliceEnd = performance.now();
    showPendingFindMark();
    if (pendingContent) {
        scheduleContentSlice();
    } else {
        contentComplete();
    }
}

// Appends every part still waiting, at once: each run of parts not parsed yet as one piece.
function finishContent() {
    var parts = pendingContent;
    if (!parts) {
        return;
    }
    pendingContent = null;
    var count = parts.bounds.length - 1;
    var run = parts.next;
    for (var i = parts.next; i <= count; i++) {
        var holder = i < count ? parts.parsed[i] : null;
        if (i === count || holder) {
            if (run < i) {
                appendToContent(partHTML(parts, run, i));
            }
            if (holder) {
                moveToContent(holder, holder.childNodes.length);
            }
            run = i + 1;
        }
    }
    contentComplete();
    showPendingFindMark();
}

function dropPendingContent() {
    pendingContent = null;
    receivedContent = [];
    pendingFindMark = null;
    pendingGeneration++;
    contentSliceEnd = 0;
}

// The page grew under a reader who had scrolled: the scroll fraction reported while it was
// shorter no longer holds, so the host hears it again.
function contentComplete() {
    contentSliceEnd = 0;
    if (window.scrollY > 0) {
        reportScrollLater();
    }
}

// Links never navigate the page: the host decides what to do with the address. Fragment links
// (href="#...") are left to the page.
document.addEventListener('click', function (e) {
    var target = e.target;
    if (target && target.nodeType !== Node.ELEMENT_NODE) {
        target = target.parentElement;
    }
    var link = target ? target.closest('a') : null;
    if (!link || typeof link.href !== 'string' || link.href === '') {
        return;
    }
    var written = link.getAttribute('href');
    if (written !== null && written.charAt(0) === '#') {
        return;
    }
    e.preventDefault();
    window.webkit.messageHandlers.openURL.postMessage(link.href);
});

document.addEventListener('mousedown', function () {
    window.webkit.messageHandlers.paneActivated.postMessage(true);
});

// Images that cannot load (a badge read offline, a file that moved) would draw the engine's
// broken-image box. The page shows their alt text in the line instead, or nothing without one.
// The content's own nodes stay untouched: a failure is a rule in the page's head, keyed on the
// image's address, so every image of that address, also one arriving with later content, shows the
// same, and an image of that address that does load takes the rule away.
// Each rule is a style sheet of its own, appended after the others. The engine restyles only the
// elements a sheet added at the end may match, but restyles the whole page when a sheet's rules
// change: on a long page with hundreds of failing addresses, one sheet grown rule by rule kept the
// page busy for tens of seconds.
var failedImageStyles = {};  // selector -> its <style> in the head, for every address that failed

function failedImageSelector(image) {
    var src = image.getAttribute('src');
    if (src !== null) {
        return '#content img[src="' + CSS.escape(src) + '"]';
    }
    var srcset = image.getAttribute('srcset');
    return srcset === null ? null : '#content img:not([src])[srcset="' + CSS.escape(srcset) + '"]';
}

function imageFailed(image) {
    var selector = failedImageSelector(image);
    if (selector === null || failedImageStyles[selector]) {
        return;
    }
    var style = document.createElement('style');
    style.textContent = selector + ' { content: ""; }';
    document.head.appendChild(style);
    failedImageStyles[selector] = style;
}

function imageLoaded(image) {
    var selector = failedImageSelector(image);
    var style = selector === null ? undefined : failedImageStyles[selector];
    if (!style) {
        return;
    }
    delete failedImageStyles[selector];
    style.remove();
}

// Load and error events do not bubble, so the page listens in the capture phase.
document.addEventListener('error', function (e) {
    if (e.target instanceof HTMLImageElement) {
        imageFailed(e.target);
    }
}, true);
document.addEventListener('load', function (e) {
    if (e.target instanceof HTMLImageElement) {
        imageLoaded(e.target);
    }
}, true);
// Images of the first page may have failed before this script ran; decoding a finished image
// fails exactly when it is broken.
Array.prototype.forEach.call(document.querySelectorAll('#content img'), function (image) {
    if (image.complete && (image.getAttribute('src') || image.getAttribute('srcset'))) {
        image.decode().catch(function () {
            if (image.complete && image.naturalWidth === 0) {
                imageFailed(image);
            }
        });
    }
});

var scrollDebounce;

function scrollFraction() {
    var maxScroll = document.documentElement.scrollHeight - window.innerHeight;
    return maxScroll > 0 ? window.scrollY / maxScroll : 0;
}

// Only the last scroll event of a burst is reported, 200 ms after it.
function reportScrollLater() {
    clearTimeout(scrollDebounce);
    scrollDebounce = setTimeout(function () {
        window.webkit.messageHandlers.scrollPosition.postMessage(scrollFraction());
    }, 200);
}
window.addEventListener('scroll', reportScrollLater);

// Waiting code blocks near wherever the page has scrolled to are highlighted first, and a page
// printed while content or highlighting is still coming is printed whole and highlighted.
window.addEventListener('scroll', function () {
    highlightViewMoved = true;
});
window.addEventListener('beforeprint', function () {
    finishContent();
    finishHighlighting();
});

var cachedHeadingsAll = [];
var cachedHeadingsH1H2 = [];

function rebuildHeadingCache() {
    cachedHeadingsAll = Array.prototype.slice.call(document.querySelectorAll(
        '#content h1, #content h2, #content h3, #content h4, #content h5, #content h6'));
    cachedHeadingsH1H2 = Array.prototype.slice.call(document.querySelectorAll('#content h1, #content h2'));
}

// The top-level nodes of the content as the host describes them: the tag name of an element, "#"
// for text.
function contentNodeShape(node) {
    return node.nodeType === Node.ELEMENT_NODE ? node.localName : '#';
}

// The index of the first top-level node of every block, and one past the last, when the content
// has exactly the blocks of shownShape (blocks separated by spaces, their nodes by commas); null
// otherwise. A 10 MB document has a hundred thousand top-level nodes, so the description is read
// in place and the nodes walked as siblings.
function contentBlockStarts(content, shownShape) {
    var shape = String(shownShape);
    var starts = [];
    var node = content.firstChild;
    var at = 0;
    if (shape !== '') {
        starts.push(0);
        var from = 0;
        for (;;) {
            var end = from;
            while (end < shape.length && shape.charCodeAt(end) !== 44 && shape.charCodeAt(end) !== 32) {
                end++;
            }
            if (!node || contentNodeShape(node) !== shape.substring(from, end)) {
                return null;
            }
            node = node.nextSibling;
            at++;
            if (end === shape.length) {
                break;
            }
            if (shape.charCodeAt(end) === 32) {
                starts.push(at);
            }
            from = end + 1;
        }
    }
    starts.push(at);
    return node ? null : starts;
}

// Takes the marks of an earlier find out of the content, as replacing the content would; the find
// state itself stays as updateContent leaves it.
function removeFindMarks() {
    var parents = unwrapMarks(findHighlights);
    for (var p = 0; p < parents.length; p++) {
        parents[p].normalize();
    }
}

(function () {
    // The first "g" of a "gg" pair; any key in between is allowed as long as the second "g"
    // comes within 300 ms.
    var lastKey = '';
    var lastKeyTime = 0;

    // Where a jump leaves a heading: at the viewport's top, or below it by the heading's scroll
    // margin, which scrollIntoView keeps clear. Offsets are measured from there, so that a heading
    // just jumped to is the current one whatever margin the style sheet gives it.
    function offsetFromRest(heading) {
        var margin = parseFloat(window.getComputedStyle(heading).scrollMarginTop) || 0;
        return heading.getBoundingClientRect().top - margin;
    }

    // Headings within 5 px of their resting place count as the current one, so that repeated
    // jumps walk on to the next heading instead of staying on this one.
    function jumpToHeading(direction, headings) {
        var target = null;
        finishContent();
        var i;
        if (direction > 0) {
            for (i = 0; i < headings.length; i++) {
                if (offsetFromRest(headings[i]) > 5) {
                    target = headings[i];
                    break;
                }
            }
        } else {
            for (i = headings.length - 1; i >= 0; i--) {
                if (offsetFromRest(headings[i]) < -5) {
                    target = headings[i];
                    break;
                }
            }
        }
        if (target) {
            target.scrollIntoView({ behavior: 'smooth', block: 'start' });
        }
    }

    document.addEventListener('keydown', function (e) {
        var tag = e.target && e.target.tagName;
        if (tag === 'INPUT' || tag === 'TEXTAREA' || e.metaKey || e.ctrlKey || e.altKey) {
            return;
        }
        var halfPage = window.innerHeight / 2;
        var fullPage = window.innerHeight - 60;
        var handled = true;
        switch (e.key) {
        case 'j':
            if (e.shiftKey) { handled = false; break; }
            window.scrollBy({ top: 60, behavior: 'smooth' });
            break;
        case 'k':
            if (e.shiftKey) { handled = false; break; }
            window.scrollBy({ top: -60, behavior: 'smooth' });
            break;
        case 'd':
            if (e.shiftKey) { handled = false; break; }
            window.scrollBy({ top: halfPage, behavior: 'smooth' });
            break;
        case 'u':
            if (e.shiftKey) { handled = false; break; }
            window.scrollBy({ top: -halfPage, behavior: 'smooth' });
            break;
        case ' ':
            window.scrollBy({ top: e.shiftKey ? -fullPage : fullPage, behavior: 'smooth' });
            break;
        case 'G':
            finishContent();
            window.scrollTo({ top: document.documentElement.scrollHeight, behavior: 'smooth' });
            break;
        case 'g':
            if (e.shiftKey) { handled = false; break; }
            var now = Date.now();
            if (lastKey === 'g' && now - lastKeyTime < 300) {
                window.scrollTo({ top: 0, behavior: 'smooth' });
                lastKey = '';
            } else {
                lastKey = 'g';
                lastKeyTime = now;
                handled = false;
            }
            break;
        case ',':
            if (e.shiftKey) { handled = false; break; }
            jumpToHeading(-1, cachedHeadingsAll);
            break;
        case '.':
            if (e.shiftKey) { handled = false; break; }
            jumpToHeading(1, cachedHeadingsAll);
            break;
        case '<':
            jumpToHeading(-1, cachedHeadingsH1H2);
            break;
        case '>':
            jumpToHeading(1, cachedHeadingsH1H2);
            break;
        default:
            handled = false;
        }
        if (handled) {
            e.preventDefault();
        }
    });
})();

rebuildHeadingCache();

var findHighlights = [];
var findCurrentIdx = -1;
var findPrevIdx = -1;

var FIND_MARK_STYLE = 'background:rgba(0,96,57,0.15);color:inherit;border-radius:2px;padding:0 1px;';
var FIND_MARK_BACKGROUND = 'rgba(0,96,57,0.15)';
var FIND_CURRENT_BACKGROUND = 'rgba(0,96,57,0.35)';

// Lower-cases text one code point at a time so that every unit of the result can be traced back
// to the character it came from. Some characters change length ("İ" becomes "i" plus a combining
// dot), so offsets in the lower-cased text are not offsets in the original. Returns the
// lower-cased text and, for each of its units, the original offsets where that unit's character
// starts (starts) and ends (ends). ASCII text keeps its offsets and needs no map.
function foldForFind(text) {
    var lower = text.toLowerCase();
    if (/^[\x00-\x7f]*$/.test(text)) {
        return { text: lower, starts: null, ends: null };
    }
    var parts = [];
    var starts = [];
    var ends = [];
    var i = 0;
    while (i < text.length) {
        var width = text.codePointAt(i) > 0xffff ? 2 : 1;
        var folded = text.substr(i, width).toLowerCase();
        parts.push(folded);
        for (var k = 0; k < folded.length; k++) {
            starts.push(i);
            ends.push(i + width);
        }
        i += width;
    }
    return { text: parts.join(''), starts: starts, ends: ends };
}

// Text lowered as foldForFind lowers it, without the offsets: the query, so that both sides agree
// on letters whose lower case depends on context (a final sigma), and whole blocks, to see whether
// a match can be in them at all.
function foldText(text) {
    if (/^[\x00-\x7f]*$/.test(text)) {
        return text.toLowerCase();
    }
    var parts = [];
    for (var i = 0; i < text.length;) {
        var width = text.codePointAt(i) > 0xffff ? 2 : 1;
        parts.push(text.substr(i, width).toLowerCase());
        i += width;
    }
    return parts.join('');
}

function makeFindMark() {
    var mark = document.createElement('mark');
    mark.className = 'find-highlight';
    mark.setAttribute('style', FIND_MARK_STYLE);
    return mark;
}

// Returns the original [start, end) offsets of the non-overlapping matches of q in the text of
// one node, in order. A match that begins or ends inside the lower case of one character covers
// that whole character.
function findMatchesInText(text, q) {
    var folded = foldForFind(text);
    var matches = [];
    var pos = folded.text.indexOf(q);
    while (pos >= 0) {
        var last = pos + q.length - 1;
        var start = folded.starts ? folded.starts[pos] : pos;
        var end = folded.ends ? folded.ends[last] : last + 1;
        matches.push([start, end]);
        var next = last + 1;
        if (folded.starts) {
            while (next < folded.text.length && folded.starts[next] < end) {
                next++;
            }
        }
        pos = folded.text.indexOf(q, next);
    }
    return matches;
}

function highlightCurrent() {
    if (findPrevIdx >= 0 && findPrevIdx < findHighlights.length) {
        findHighlights[findPrevIdx].style.background = FIND_MARK_BACKGROUND;
        findHighlights[findPrevIdx].classList.remove('find-current');
    }
    pendingFindMark = null;
    if (findCurrentIdx >= 0 && findCurrentIdx < findHighlights.length) {
        var current = findHighlights[findCurrentIdx];
        current.style.background = FIND_CURRENT_BACKGROUND;
        current.classList.add('find-current');
        if (current.isConnected) {
            current.scrollIntoView({ behavior: 'smooth', block: 'center' });
        } else {
            pendingFindMark = current;
        }
    }
    findPrevIdx = findCurrentIdx;
}

// A current match among the parts still waiting is scrolled to once a slice has appended it.
function showPendingFindMark() {
    if (pendingFindMark && pendingFindMark.isConnected) {
        var mark = pendingFindMark;
        pendingFindMark = null;
        mark.scrollIntoView({ behavior: 'smooth', block: 'center' });
    }
}

// Moves the children of every mark still in the page in front of it and removes the mark; returns
// the parents the marks had, each once.
function unwrapMarks(marks) {
    var parents = [];
    for (var i = 0; i < marks.length; i++) {
        var mark = marks[i];
        var parent = mark.parentNode;
        if (!parent) {
            continue;
        }
        while (mark.firstChild) {
            parent.insertBefore(mark.firstChild, mark);
        }
        parent.removeChild(mark);
        if (parents.indexOf(parent) < 0) {
            parents.push(parent);
        }
    }
    return parents;
}

function clearFind() {
    var parents = unwrapMarks(findHighlights);
    for (var p = 0; p < parents.length; p++) {
        parents[p].normalize();
    }
    findHighlights = [];
    findCurrentIdx = -1;
    findPrevIdx = -1;
    pendingFindMark = null;
}

// Highlighting rewrites a code block and would drop the marks inside it, so a find highlights
// the waiting blocks whose text holds a match before it marks them, whether they are queued or
// among the parts still to append (parsed into holders); highlighting makes no match that was not
// there before. The others keep waiting.
function highlightCodeHolding(q, holders) {
    if (typeof hljs === 'undefined') {
        return;
    }
    var holds = function (block) { return foldText(block.textContent).indexOf(q) >= 0; };
    for (var i = highlightQueueNext; i < highlightQueue.length; i++) {
        var queued = highlightQueue[i];
        if (queued && holds(queued)) {
            highlightQueue[i] = null;
            highlightBlock(queued);
        }
    }
    for (var h = 0; h < holders.length; h++) {
        waitingCode(holders[h].querySelectorAll('pre code')).filter(holds).forEach(highlightBlock);
    }
}

// The text nodes under root that may hold a match of q, in document order. A long document has
// hundreds of thousands of them and few blocks with a match, so a block whose whole text, folded
// the same way, does not hold q is passed over without visiting its nodes.
function textNodesHolding(root, q) {
    var nodes = [];
    for (var block = root.firstChild; block; block = block.nextSibling) {
        if (block.nodeType === Node.TEXT_NODE) {
            nodes.push(block);
            continue;
        }
        if (foldText(block.textContent).indexOf(q) < 0) {
            continue;
        }
        joinCutMatches(block, q);
        var walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
        while (walker.nextNode()) {
            nodes.push(walker.currentNode);
        }
    }
    return nodes;
}

// A run of letters thousands long comes cut into pieces by <wbr> (the renderer's LongWords), each
// piece a text node of its own; the cuts that a match of q crosses under root are taken out, so
// that the match lies in one node. The span's break-all keeps the lines where they were.
function joinCutMatches(root, q) {
    var spans = root.querySelectorAll('span.long-word');
    for (var s = 0; s < spans.length; s++) {
        var span = spans[s];
        var matches = findMatchesInText(span.textContent, q);
        var m = 0;
        var offset = 0;
        var joined = false;
        for (var node = span.firstChild; node && m < matches.length;) {
            var next = node.nextSibling;
            if (node.nodeType === Node.TEXT_NODE) {
                offset += node.data.length;
            } else if (node.localName === 'wbr') {
                while (m < matches.length && matches[m][1] <= offset) {
                    m++;
                }
                if (m < matches.length && matches[m][0] < offset) {
                    span.removeChild(node);
                    joined = true;
                }
            }
            node = next;
        }
        if (joined) {
            span.normalize();
        }
    }
}

// Wraps every match of q in the text under root in a mark and adds the marks to findHighlights,
// in document order.
function markMatches(root, q) {
    // Collect first: wrapping matches splits text nodes and would disturb a live walk.
    var nodes = textNodesHolding(root, q);
    for (var n = 0; n < nodes.length; n++) {
        var node = nodes[n];
        var matches = findMatchesInText(node.data, q);
        if (matches.length === 0) {
            continue;
        }
        // Wrap from the last match back to the first, so that the offsets of the earlier
        // matches still hold in the shortened node.
        var marks = [];
        for (var m = matches.length - 1; m >= 0; m--) {
            var after = node.splitText(matches[m][1]);
            var matched = node.splitText(matches[m][0]);
            var mark = makeFindMark();
            node.parentNode.insertBefore(mark, after);
            mark.appendChild(matched);
            marks.push(mark);
        }
        for (var k = marks.length - 1; k >= 0; k--) {
            findHighlights.push(marks[k]);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Called by the host. These globals are the page's whole interface to the application, which
// names them in InkwardenApp/Model/PageInterface.h; everything above serves them or answers
// user input. Strings arrive as named arguments, never spliced into script text.
// ---------------------------------------------------------------------------------------------

function updateContent(html) {
    dropPendingContent();
    var content = document.getElementById('content');
    content.innerHTML = html;
    if (typeof hljs !== 'undefined') {
        highlightCodeBlocks(content);
    }
    rebuildHeadingCache();
}

// The same page as updateContent(html) would leave for the whole fragment whose blocks the host
// has compared with the ones shown: the first keepFront and last keepBack blocks stay, with their
// highlighted code, and the blocks between them become html. Throws, changing nothing, when the
// content does not have the blocks of shownShape; the host then replaces the whole content.
function updateContentBlocks(shownShape, keepFront, keepBack, html) {
    var content = document.getElementById('content');
    finishContent();
    removeFindMarks();
    var starts = contentBlockStarts(content, shownShape);
    var front = Number(keepFront);
    var back = Number(keepBack);
    var blockCount = starts ? starts.length - 1 : 0;
    if (!starts || !(front >= 0) || !(back >= 0) || front + back > blockCount) {
        throw new Error('the content is not the one described');
    }
    var first = starts[front];
    var end = starts[blockCount - back];
    var following = end < content.childNodes.length ? content.childNodes[end] : null;
    for (var i = end - 1; i >= first; i--) {
        content.removeChild(content.childNodes[i]);
    }
    // Parsed in a detached element of the same kind, so the new blocks are read as the content's
    // children would be, and nothing in them runs.
    var holder = document.createElement(content.localName);
    holder.innerHTML = html;
    while (holder.firstChild) {
        content.insertBefore(holder.firstChild, following);
    }
    if (typeof hljs !== 'undefined') {
        highlightCodeList(waitingCode(content.querySelectorAll('pre code')));
    }
    rebuildHeadingCache();
}

// Adds html to the end of the content, as children of the content as all of it would be read,
// in slices between frames. cuts lists, comma-separated, the offsets in html where a top-level
// block begins that may start a slice. Content still waiting from an earlier call comes first.
// The pieces received since the last append come before html, and cuts count them in.
function appendContent(html, cuts) {
    var text = receivedContent.join('') + String(html);
    receivedContent = [];
    finishContent();
    if (text === '') {
        return;
    }
    var bounds = [0];
    var offsets = String(cuts) === '' ? [] : String(cuts).split(',');
    for (var i = 0; i < offsets.length; i++) {
        var at = Number(offsets[i]);
        if (at > bounds[bounds.length - 1] && at < text.length) {
            bounds.push(at);
        }
    }
    bounds.push(text.length);
    pendingContent = { html: text, bounds: bounds, next: 0, parsed: {} };
    scheduleContentSlice();
}

// The host passes a long append's html in pieces, which costs it far less than one call.
function receiveContent(html) {
    receivedContent.push(String(html));
}

// Resolves once the page's next frame is on screen, so that the host can hold back what would
// delay a new page's first screen; after a second in any case, since a page that is not shown
// draws no frames. A frame drawn here still has to be shown by the host, whose thread a long call
// would hold: the engine starts the frame after it, and its animation callbacks, only once the
// host has shown the one before.
function afterNextFrame() {
    return new Promise(function (resolve) {
        requestAnimationFrame(function () {
            requestAnimationFrame(function () { setTimeout(resolve, 0); });
        });
        setTimeout(resolve, 1000);
    });
}

function setTheme(theme) {
    if (theme) {
        document.documentElement.setAttribute('data-theme', theme);
    } else {
        document.documentElement.removeAttribute('data-theme');
    }
}

function restoreScroll(pct) {
    if (pct > 0) {
        finishContent();
    }
    var maxScroll = document.documentElement.scrollHeight - window.innerHeight;
    window.scrollTo({ top: maxScroll * pct, left: 0, behavior: 'instant' });
}

function findInPage(query) {
    clearFind();
    if (!query) {
        return;
    }
    var content = document.getElementById('content');
    if (!content) {
        return;
    }
    // The parts still waiting are read where they are, so a find over a long document answers
    // without waiting for the engine to lay it all out.
    var q = foldText(String(query));
    var holders = pendingPartsHolding(q);
    highlightCodeHolding(q, holders);
    markMatches(content, q);
    for (var h = 0; h < holders.length; h++) {
        markMatches(holders[h], q);
    }
    if (findHighlights.length > 0) {
        findCurrentIdx = 0;
        highlightCurrent();
    }
}

function findNext() {
    if (findHighlights.length === 0) {
        return;
    }
    findCurrentIdx = (findCurrentIdx + 1) % findHighlights.length;
    highlightCurrent();
}

function findPrev() {
    if (findHighlights.length === 0) {
        return;
    }
    findCurrentIdx = (findCurrentIdx - 1 + findHighlights.length) % findHighlights.length;
    highlightCurrent();
}
