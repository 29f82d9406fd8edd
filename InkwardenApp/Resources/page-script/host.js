// ---------------------------------------------------------------------------------------------
// Called by the host. These globals are the page's whole interface to the application, which
// names them in InkwardenApp/Model/Page/PageInterface.h; everything in Inkwarden serves them or
// answers user input. Strings arrive as named arguments, never spliced into script text.
// ---------------------------------------------------------------------------------------------

function updateContent(html) {
    Inkwarden.links.forget();
    Inkwarden.content.replace(html);
    Inkwarden.messages.reportHeading();
}

function updateContentBlocks(shownShape, keepFront, keepBack, html, from, to) {
    Inkwarden.content.replaceBlocks(shownShape, keepFront, keepBack, html, from, to);
    Inkwarden.messages.reportHeading();
}

function appendContent(html, cuts, at) {
    Inkwarden.content.append(html, cuts, at);
    Inkwarden.messages.reportHeading();
}

function receiveContent(html) {
    Inkwarden.content.receive(html);
}

// Appends at once whatever content is still waiting, for a jump that needs all of it.
function finishContent() {
    Inkwarden.content.finish();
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
    Inkwarden.pictures.followTheme();
    Inkwarden.diagrams.followTheme();
}

// The bottom is there while parts in front of it still arrive; any other place needs them all.
function restoreScroll(pct) {
    if (pct >= 1) {
        Inkwarden.content.showEnd();
    } else if (pct > 0) {
        Inkwarden.content.finish();
    }
    var maxScroll = document.documentElement.scrollHeight - window.innerHeight;
    window.scrollTo({ top: maxScroll * pct, left: 0, behavior: 'instant' });
}

// Scrolls to a reading place: offset (a decimal text) CSS pixels below the top of the heading
// with the id heading, or fraction (likewise) of the page without it.
function restorePlace(heading, offset, fraction) {
    Inkwarden.places.restore(heading, parseFloat(offset) || 0, parseFloat(fraction) || 0);
}

// Scrolls to the element that a link's fragment names; throws when the page has none, so that
// the host can say so.
function scrollToAnchor(anchor) {
    var target = Inkwarden.places.anchor(anchor);
    if (!target) {
        throw new Error('no element named ' + anchor);
    }
    target.scrollIntoView({ block: 'start' });
}

// Scrolls to the heading at index (a decimal text) of the content's headings in document order.
function scrollToHeading(index) {
    Inkwarden.content.finish();
    var heading = Inkwarden.headings.all[parseInt(index, 10)];
    if (heading) {
        heading.scrollIntoView({ block: 'start' });
    }
}

// Keeps the reader's place through the zoom that follows.
function keepPlace() {
    Inkwarden.place.keepThroughResize();
}

function showChanges(shape, changed, removedBefore) {
    Inkwarden.changes.show(shape, changed, removedBefore);
}

function findInPage(query) {
    Inkwarden.find.start(query);
}

function findNext() {
    Inkwarden.find.next();
}

function findPrev() {
    Inkwarden.find.previous();
}

// [the index of the current match (-1 for none), the number of matches].
function findStatus() {
    return [Inkwarden.find.current, Inkwarden.find.marks.length];
}
