// Code highlighting. A large document holds thousands of code blocks, and highlighting all of
// them takes seconds, so a page highlights the first blocks for at most budgetMs at once and the
// rest in slices between frames, each slice taking the blocks near the viewport first when the
// page has been laid out or scrolled since the last one. Every block ends up highlighted exactly
// as one pass over them all would leave it.
(function () {
    var highlighting = Inkwarden.highlighting = {
        waiting: [],      // blocks still waiting, in document order; empty when all are done
        next: 0,          // the first entry of waiting that may still be waiting
        generation: 0,    // counts content replacements, so that old slices stop
        viewMoved: false, // the page was laid out anew or scrolled since the last slice
        budgetMs: 50,     // highlighting done at once, before the page is first shown
        // Each slice changes the page, and the engine lays the whole page out again before the
        // next one: on a 10 MB document that takes longer than the slice itself. A slice therefore
        // runs at least sliceMs and at least as long as the engine took since the previous slice
        // (up to sliceMaxMs), so that highlighting gets about half of the time and finishes in a
        // few dozen slices instead of thousands.
        sliceMs: 50,
        sliceMaxMs: 1000,
        sliceEnd: 0       // when the previous slice ended, 0 before the first
    };

    // A block that makes the highlighter throw stays plain; the other blocks and the rest of this
    // script go on.
    highlighting.highlight = function (block) {
        try {
            hljs.highlightElement(block);
        } catch (e) {
            // The block stays as plain text.
        }
    };

    highlighting.endQueue = function () {
        highlighting.waiting = [];
        highlighting.next = 0;
        highlighting.sliceEnd = 0;
    };

    // The waiting blocks within one viewport height above or below the viewport, the queue being in
    // document order.
    function blocksNearViewport(blocks) {
        var margin = window.innerHeight;
        var first = Inkwarden.partitionPoint(blocks.length, function (i) {
            return blocks[i].getBoundingClientRect().bottom < -margin;
        });
        var near = [];
        for (var i = first; i < blocks.length; i++) {
            if (blocks[i].getBoundingClientRect().top > window.innerHeight + margin) {
                break;
            }
            near.push(blocks[i]);
        }
        return near;
    }

    // The blocks that a scroll has brought near the viewport go first.
    function highlightNearViewport() {
        var waiting = highlighting.waiting.slice(highlighting.next).filter(Boolean);
        var near = blocksNearViewport(waiting);
        for (var i = 0; i < near.length; i++) {
            highlighting.waiting[highlighting.waiting.indexOf(near[i], highlighting.next)] = null;
            highlighting.highlight(near[i]);
        }
    }

    // One slice: the blocks near the viewport when it has moved, then blocks in document order for
    // the slice's length, at least one. A slice left over from content that has since been
    // replaced stops at once.
    function slice(generation) {
        if (generation !== highlighting.generation) {
            return;
        }
        var start = performance.now();
        var length = highlighting.sliceMs;
        if (highlighting.sliceEnd > 0) {
            length = Math.min(highlighting.sliceMaxMs, Math.max(highlighting.sliceMs, start - highlighting.sliceEnd));
        }
        if (highlighting.viewMoved) {
            highlighting.viewMoved = false;
            highlightNearViewport();
        }
        while (highlighting.next < highlighting.waiting.length) {
            var block = highlighting.waiting[highlighting.next++];
            if (block) {
                highlighting.highlight(block);
            }
            if (performance.now() - start >= length) {
                break;
            }
        }
        highlighting.sliceEnd = performance.now();
        if (highlighting.next < highlighting.waiting.length) {
            Inkwarden.scheduleTask(function () { slice(generation); });
        } else {
            highlighting.endQueue();
        }
    }

    // Highlights every block that is still waiting, at once.
    highlighting.finish = function () {
        while (highlighting.next < highlighting.waiting.length) {
            var block = highlighting.waiting[highlighting.next++];
            if (block) {
                highlighting.highlight(block);
            }
        }
        highlighting.endQueue();
    };

    highlighting.highlightCode = function (root) {
        highlighting.highlightList(root.querySelectorAll('pre code'));
    };

    // Highlights blocks, a list in document order, as highlightCode does; the slices of an earlier
    // list stop.
    highlighting.highlightList = function (blocks) {
        highlighting.endQueue();
        highlighting.generation++;
        var start = performance.now();
        var i = 0;
        while (i < blocks.length && performance.now() - start < highlighting.budgetMs) {
            highlighting.highlight(blocks[i++]);
        }
        if (i === blocks.length) {
            return;
        }
        // The first slice starts with the blocks in view. Finding them needs the page laid out,
        // which forced here would cost more than the layout the engine is about to do anyway; so
        // the first slice waits for the next frame, by which that layout has been done.
        highlighting.waiting = Array.prototype.slice.call(blocks, i);
        highlighting.next = 0;
        highlighting.viewMoved = true;
        var generation = highlighting.generation;
        requestAnimationFrame(function () {
            Inkwarden.scheduleTask(function () { slice(generation); });
        });
    };

    // Adds blocks, a list in document order that follows every block already known, to the ones
    // waiting; highlighting starts in slices when none is under way.
    highlighting.queue = function (blocks) {
        if (blocks.length === 0) {
            return;
        }
        if (highlighting.next < highlighting.waiting.length) {
            Inkwarden.appendAll(highlighting.waiting, blocks);
            return;
        }
        highlighting.endQueue();
        highlighting.generation++;
        Inkwarden.appendAll(highlighting.waiting, blocks);
        var generation = highlighting.generation;
        Inkwarden.scheduleTask(function () { slice(generation); });
    };

    // The blocks of list that are not highlighted yet: a find highlights the ones it marks first.
    highlighting.notHighlighted = function (list) {
        return Array.prototype.filter.call(list, function (block) { return !block.dataset.highlighted; });
    };

    // Waiting code blocks near wherever the page has scrolled to are highlighted first.
    window.addEventListener('scroll', function () {
        highlighting.viewMoved = true;
    });

    if (typeof hljs !== 'undefined') {
        hljs.configure({ ignoreUnescapedHTML: true });
        highlighting.highlightCode(document);
    }
})();
