// The reader's place through a reflow: the top-level block at the top of the viewport and how far
// into it the viewport's top lies, brought back to the top once the page has a new size. A zoom
// changes the width the content is set in, so its lines wrap anew and a scroll offset, or a
// fraction of the height, would land elsewhere in the text.
(function () {
    var place = Inkwarden.place = {};

    // The first top-level element whose bottom lies below the viewport's top (the last one when
    // none does): the content of a long document has a hundred thousand of them.
    function topElement(target) {
        var elements = target.children;
        if (elements.length === 0) {
            return null;
        }
        var index = Inkwarden.partitionPoint(elements.length, function (i) {
            return elements[i].getBoundingClientRect().bottom <= 0;
        });
        return elements[Math.min(index, elements.length - 1)];
    }

    // The place now, or null at the top of the page, where a reflow keeps the reader anyway.
    place.capture = function () {
        var target = document.getElementById('content');
        var element = target && window.scrollY > 0 ? topElement(target) : null;
        if (!element) {
            return null;
        }
        var rect = element.getBoundingClientRect();
        return { element: element, fraction: rect.height > 0 ? -rect.top / rect.height : 0 };
    };

    place.restore = function (at) {
        if (!at || !at.element.isConnected) {
            return;
        }
        var rect = at.element.getBoundingClientRect();
        window.scrollTo({ top: window.scrollY + rect.top + at.fraction * rect.height, left: 0, behavior: 'instant' });
    };

    // Keeps the place now through the next change of the viewport's size, if one comes within a
    // second.
    place.keepThroughResize = function () {
        var at = place.capture();
        if (!at) {
            return;
        }
        var restore = function () {
            window.removeEventListener('resize', restore);
            place.restore(at);
        };
        window.addEventListener('resize', restore);
        window.setTimeout(function () { window.removeEventListener('resize', restore); }, 1000);
    };
})();
