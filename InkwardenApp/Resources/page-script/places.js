// Where the reader is: the heading in view, for the outline, and the reading place the host keeps
// for the document, the heading last scrolled past and how far below its top the view begins, so
// that an edit above it does not move the reader when the document is opened again.
(function () {
    var places = Inkwarden.places = {};

    // The index in Inkwarden.headings.all of the heading the reader is in: the last one whose top
    // is above the first quarter of the view, so that a heading just come into view at the top
    // counts, as it does for a reader; -1 before the first.
    places.headingIndex = function () {
        var list = Inkwarden.headings.all;
        var reach = Math.min(window.innerHeight / 4, 160);
        return Inkwarden.partitionPoint(list.length, function (i) {
            return Inkwarden.headings.offsetFromRest(list[i]) <= reach;
        }) - 1;
    };

    // { heading, offset }: the id of the heading the reader is in ("" for none, or one without an
    // id) and the CSS pixels from its resting place to the top of the view.
    places.current = function () {
        var index = places.headingIndex();
        var heading = index >= 0 ? Inkwarden.headings.all[index] : null;
        if (!heading || !heading.id) {
            return { heading: '', offset: window.scrollY };
        }
        return { heading: heading.id, offset: -Inkwarden.headings.offsetFromRest(heading) };
    };

    // Scrolls to a reading place: offset below the heading with the id heading, or to fraction of
    // the page when the heading has gone (or there is none).
    places.restore = function (heading, offset, fraction) {
        Inkwarden.content.finish();
        var target = heading ? document.getElementById(heading) : null;
        if (target) {
            var top = window.scrollY + Inkwarden.headings.offsetFromRest(target) + offset;
            window.scrollTo({ top: Math.max(0, top), left: 0, behavior: 'instant' });
            return;
        }
        var maxScroll = document.documentElement.scrollHeight - window.innerHeight;
        window.scrollTo({ top: maxScroll * fraction, left: 0, behavior: 'instant' });
    };

    // The element a link's fragment names: its id, or an <a name> of that name.
    places.anchor = function (name) {
        Inkwarden.content.finish();
        return document.getElementById(name) || document.querySelector('a[name="' + CSS.escape(name) + '"]');
    };
})();
