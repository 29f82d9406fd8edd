// A footnote reference shows its note in a small popover while the pointer is over it or the
// keyboard is on it, as GitHub does. The popover holds copies of the note's own nodes (never its
// markup parsed again), without the back-references and without ids, so that no id is doubled.
// A long document's notes may still be waiting to be appended: the last part, where the notes
// section is, is then parsed where it waits, as a find does, and the note copied from there.
(function () {
    var footnotes = Inkwarden.footnotes = {
        popover: null,    // the popover element while one is shown
        reference: null,  // the reference link it belongs to
        hideDelayMs: 150  // the pointer may cross the gap from the reference into the popover
    };
    var hideTimer = 0;

    function referenceOf(target) {
        var element = target instanceof Element ? target : (target && target.parentElement);
        return element ? element.closest('#content sup.footnote-ref > a[href^="#"]') : null;
    }

    // The note's list item, in the page or in the part still waiting to be appended.
    function noteOf(reference) {
        var id = decodeURIComponent(reference.getAttribute('href').substring(1));
        var note = document.getElementById(id);
        if (note) {
            return note;
        }
        var parts = Inkwarden.content.pending;
        if (!parts) {
            return null;
        }
        var last = parts.bounds.length - 2;
        if (!parts.parsed[last]) {
            parts.parsed[last] = Inkwarden.content.parse(Inkwarden.content.partHTML(parts, last, last + 1));
        }
        return parts.parsed[last].querySelector('[id="' + CSS.escape(id) + '"]');
    }

    function copyOfNote(note) {
        var copy = document.createDocumentFragment();
        for (var child = note.firstChild; child; child = child.nextSibling) {
            copy.appendChild(child.cloneNode(true));
        }
        var backReferences = copy.querySelectorAll('a.footnote-backref, a[data-footnote-backref]');
        for (var i = 0; i < backReferences.length; i++) {
            backReferences[i].remove();
        }
        var withIds = copy.querySelectorAll('[id]');
        for (var j = 0; j < withIds.length; j++) {
            withIds[j].removeAttribute('id');
        }
        return copy;
    }

    function place(popover, reference) {
        var box = reference.getBoundingClientRect();
        var width = popover.offsetWidth;
        var left = Math.max(8, Math.min(box.left + box.width / 2 - width / 2,
                                        document.documentElement.clientWidth - width - 8));
        var top = box.bottom + 6;
        if (top + popover.offsetHeight > window.innerHeight && box.top - popover.offsetHeight - 6 > 0) {
            top = box.top - popover.offsetHeight - 6;
        }
        popover.style.left = (left + window.scrollX) + 'px';
        popover.style.top = (top + window.scrollY) + 'px';
    }

    footnotes.show = function (reference) {
        clearTimeout(hideTimer);
        if (footnotes.reference === reference) {
            return;
        }
        footnotes.hide();
        var note = noteOf(reference);
        if (!note) {
            return;
        }
        var popover = document.createElement('div');
        popover.className = 'footnote-popover';
        popover.id = 'inkwarden-footnote-popover';
        popover.setAttribute('role', 'tooltip');
        popover.appendChild(copyOfNote(note));
        document.body.appendChild(popover);
        place(popover, reference);
        reference.setAttribute('aria-describedby', popover.id);
        footnotes.popover = popover;
        footnotes.reference = reference;
    };

    footnotes.hide = function () {
        clearTimeout(hideTimer);
        if (footnotes.popover) {
            footnotes.popover.remove();
        }
        if (footnotes.reference) {
            footnotes.reference.removeAttribute('aria-describedby');
        }
        footnotes.popover = null;
        footnotes.reference = null;
    };

    function hideSoon() {
        clearTimeout(hideTimer);
        hideTimer = setTimeout(footnotes.hide, footnotes.hideDelayMs);
    }

    function inPopover(target) {
        return footnotes.popover !== null && target instanceof Node && footnotes.popover.contains(target);
    }

    document.addEventListener('mouseover', function (e) {
        var reference = referenceOf(e.target);
        if (reference) {
            footnotes.show(reference);
        } else if (inPopover(e.target)) {
            clearTimeout(hideTimer);
        } else if (footnotes.popover && document.activeElement !== footnotes.reference) {
            hideSoon();
        }
    });
    document.addEventListener('focusin', function (e) {
        var reference = referenceOf(e.target);
        if (reference) {
            footnotes.show(reference);
        }
    });
    document.addEventListener('focusout', function (e) {
        if (footnotes.reference && e.target === footnotes.reference) {
            hideSoon();
        }
    });
    document.addEventListener('keydown', function (e) {
        if (e.key === 'Escape' && footnotes.popover) {
            footnotes.hide();
        }
    });
    // A popover left over from earlier content or an earlier place would point at nothing.
    window.addEventListener('scroll', function () {
        if (footnotes.reference && !footnotes.reference.isConnected) {
            footnotes.hide();
        }
    });
    Inkwarden.content.addPreparer(function () {
        if (footnotes.reference && !footnotes.reference.isConnected) {
            footnotes.hide();
        }
    });
})();
