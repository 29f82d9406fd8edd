// What a reload changed: the blocks that differ from the version the reader saw before carry a
// mark in the margin, and a removed block leaves a thin one where it was. The host says which
// blocks (showChanges); a mark stays until the reader has scrolled past it, or for lingerMs once
// it has been on screen. The marks live in a layer of their own outside the content, so that
// finding, copying, block updates and printing see the content as it is.
(function () {
    var changes = Inkwarden.changes = {
        // { first, last, removed, top, bottom, seenAt, element }: a changed block's first and
        // last top-level nodes, or for a removed block the nodes around where it was (either may
        // be null at an end); where it lies in the document; when it was first on screen (null:
        // not yet).
        marks: [],
        lingerMs: 20000,
        fadeMs: 600,
        layer: null,
        observer: null,
        waiting: null,  // { generation, marks }: a show waiting for a long document's parts
        // The time marks are seen at, in milliseconds; tests move it by hand.
        now: function () { return performance.now(); }
    };

    // Captured once, as Inkwarden.scheduleTask's timer is.
    var setTimer = window.setTimeout.bind(window);

    function content() {
        return document.getElementById('content');
    }

    function layer() {
        if (!changes.layer || !changes.layer.isConnected) {
            changes.layer = document.createElement('div');
            changes.layer.id = 'change-marks';
            changes.layer.setAttribute('aria-hidden', 'true');
            document.body.appendChild(changes.layer);
        }
        return changes.layer;
    }

    function indexes(list) {
        var text = String(list);
        return text === '' ? [] : text.split(',').map(Number);
    }

    // The rectangle of the elements from first to last, in the viewport; null when they have none.
    function extent(first, last) {
        var top = Infinity;
        var bottom = -Infinity;
        for (var node = first; node; node = node.nextSibling) {
            if (node.nodeType === Node.ELEMENT_NODE) {
                var rect = node.getBoundingClientRect();
                top = Math.min(top, rect.top);
                bottom = Math.max(bottom, rect.bottom);
            }
            if (node === last) {
                break;
            }
        }
        return top === Infinity ? null : { top: top, bottom: bottom };
    }

    function connected(mark) {
        return (!mark.first || mark.first.isConnected) && (!mark.last || mark.last.isConnected);
    }

    // Where mark lies in the document, from its nodes as laid out now: a changed block spans its
    // elements, a removed one sits halfway between the blocks around it.
    function place(mark) {
        var y = window.scrollY;
        if (!mark.removed) {
            var block = extent(mark.first, mark.last);
            mark.top = block ? block.top + y : 0;
            mark.bottom = block ? block.bottom + y : 0;
            return;
        }
        var before = mark.first ? extent(mark.first, mark.first) : null;
        var after = mark.last ? extent(mark.last, mark.last) : null;
        var at;
        if (before && after) {
            at = (before.bottom + after.top) / 2;
        } else if (after) {
            at = after.top - 8;
        } else {
            at = before ? before.bottom + 8 : 0;
        }
        mark.top = at + y - 1;
        mark.bottom = at + y + 1;
    }

    // Places every mark's element beside its block, left of the content's column.
    changes.layout = function () {
        changes.marks = changes.marks.filter(function (mark) {
            if (connected(mark)) {
                return true;
            }
            mark.element.remove();
            return false;
        });
        var target = content();
        if (!target || changes.marks.length === 0) {
            return;
        }
        var left = target.getBoundingClientRect().left + window.scrollX;
        for (var i = 0; i < changes.marks.length; i++) {
            var mark = changes.marks[i];
            place(mark);
            mark.element.style.left = left + 'px';
            mark.element.style.top = mark.top + 'px';
            mark.element.style.height = Math.max(2, mark.bottom - mark.top) + 'px';
        }
    };

    function fade(mark) {
        var index = changes.marks.indexOf(mark);
        if (index < 0) {
            return;
        }
        changes.marks.splice(index, 1);
        mark.element.classList.add('fading');
        setTimer(function () { mark.element.remove(); }, changes.fadeMs);
    }

    // A mark on screen has been seen and goes lingerMs later; one seen and then scrolled above the
    // viewport has been read past and goes at once.
    changes.review = function () {
        var y = window.scrollY;
        var now = changes.now();
        var marks = changes.marks.slice();
        for (var i = 0; i < marks.length; i++) {
            var mark = marks[i];
            var top = mark.top - y;
            var bottom = mark.bottom - y;
            if (mark.seenAt !== null && (bottom <= 0 || now - mark.seenAt >= changes.lingerMs)) {
                fade(mark);
            } else if (mark.seenAt === null && bottom > 0 && top < window.innerHeight) {
                mark.seenAt = now;
                setTimer(changes.review, changes.lingerMs);
            }
        }
    };

    function addMark(first, last, removed) {
        var element = document.createElement('div');
        element.className = removed ? 'change-mark removed' : 'change-mark';
        layer().appendChild(element);
        changes.marks.push({ first: first, last: last, removed: removed, top: 0, bottom: 0, seenAt: null,
                             element: element });
    }

    function watchLayout() {
        if (changes.observer || typeof ResizeObserver === 'undefined') {
            return;
        }
        var pending = false;
        changes.observer = new ResizeObserver(function () {
            if (pending) {
                return;
            }
            pending = true;
            requestAnimationFrame(function () {
                pending = false;
                changes.layout();
                changes.review();
            });
        });
        changes.observer.observe(content());
    }

    // Marks the blocks of the content that the host lists: shape describes all of them, as
    // updateContentBlocks reads it; changed lists the indexes of changed blocks, removedBefore
    // those of the blocks before which removed ones stood (the number of blocks: at the end).
    // Throws, marking nothing, when the content does not have the blocks described. While a long
    // document's parts still arrive the marks wait for them (see showWaiting): marking needs the
    // whole content, and laying all of it out at once is what the parts are there to avoid.
    changes.show = function (shape, changed, removedBefore) {
        if (Inkwarden.content.pending !== null) {
            changes.waiting = { generation: Inkwarden.content.generation, marks: [shape, changed, removedBefore] };
            return;
        }
        changes.waiting = null;
        mark(shape, changed, removedBefore);
    };

    // The parts are all there: the marks that waited for them are shown, unless the content was
    // replaced since or no longer has the blocks they describe.
    changes.showWaiting = function () {
        var waiting = changes.waiting;
        changes.waiting = null;
        if (!waiting || waiting.generation !== Inkwarden.content.generation) {
            return;
        }
        try {
            mark.apply(null, waiting.marks);
        } catch (e) {
            // Changed again since: that change brings its own marks.
        }
    };

    function mark(shape, changed, removedBefore) {
        var target = content();
        var starts = Inkwarden.content.blockStarts(target, shape);
        if (!starts) {
            throw new Error('the content is not the one described');
        }
        var nodes = target.childNodes;
        var blockCount = starts.length - 1;
        var firstOf = function (block) { return block < blockCount ? nodes[starts[block]] : null; };
        var lastOf = function (block) { return block >= 0 ? nodes[starts[block + 1] - 1] : null; };
        indexes(changed).forEach(function (block) {
            if (block >= 0 && block < blockCount) {
                addMark(firstOf(block), lastOf(block), false);
            }
        });
        indexes(removedBefore).forEach(function (block) {
            if (block >= 0 && block <= blockCount) {
                addMark(lastOf(block - 1), firstOf(block), true);
            }
        });
        watchLayout();
        changes.layout();
        changes.review();
    }

    // Where a jump leaves a mark: a quarter down the viewport, with the text above it in view.
    function offsetFromRest(mark) {
        return mark.top - window.scrollY - window.innerHeight / 4;
    }

    // Scrolls to the next (direction 1) or previous (-1) mark. A mark within 5 px of its resting
    // place is the current one, so that repeated jumps walk on.
    changes.jump = function (direction) {
        changes.layout();
        var ordered = changes.marks.slice().sort(function (a, b) { return a.top - b.top; });
        var target = null;
        for (var i = 0; i < ordered.length; i++) {
            var offset = offsetFromRest(ordered[direction > 0 ? i : ordered.length - 1 - i]);
            if (direction > 0 ? offset > 5 : offset < -5) {
                target = offset;
                break;
            }
        }
        if (target !== null) {
            window.scrollBy({ top: target, behavior: 'smooth' });
        }
    };

    var reviewPending = false;
    window.addEventListener('scroll', function () {
        if (reviewPending || changes.marks.length === 0) {
            return;
        }
        reviewPending = true;
        requestAnimationFrame(function () {
            reviewPending = false;
            changes.review();
        });
    });
})();
