// The content: replaced whole, block by block, or appended in parts.
//
// Long content arrives in parts. Parsing, styling and laying out a 10 MB document takes many
// seconds, so the host gives the page its first screens at once and the rest to append, cut where
// top-level blocks begin. The page appends the last part first, after a spacer as tall as the
// parts still waiting are estimated to be, so that the scroll bar has about its final size and
// the end of the document is there at once; it then appends the other parts in order in front of
// the spacer, in slices between frames, so that it is shown and scrolls while the rest comes in.
// A reader below the spacer keeps what they look at in place meanwhile. Content that grows at its
// end while parts are still waiting, as a file being written does, changes the text still waiting
// and the last part, not the page before them. Whatever needs the whole content laid out (print,
// heading jumps, a scroll restore to the middle, a block update there) appends the rest at once
// first, so it acts on exactly the content that one replacement would have given. A find needs
// only the text: it parses the parts that may hold a match without adding them to the page
// (parsing all of them is what takes the engine its seconds) and marks its matches there.
(function () {
    var content = Inkwarden.content = {
        pending: null,    // the parts still to append, or null: see appendNextPart
        spacer: null,     // stands for the parts still waiting in front of the last one, or null
        generation: 0,    // counts content replacements, so that old slices stop
        sliceMs: 30,      // appending done per slice, at least one part
        // Every part appended makes the next frame lay it out, which takes several times as long
        // as appending it; slices therefore grow with the engine's time as highlighting slices
        // do, but stop at sliceMaxMs so that the page still answers input every few hundred
        // milliseconds.
        sliceMaxMs: 200,
        // Sizing the spacer at the end of a slice has the engine lay out what the slice appended
        // there and then, so a slice is measured whole, and the next one appends no more text
        // than the previous one appended and laid out in layoutMaxMs. Content that changes while
        // its parts arrive is being written, and its saves come first: its slices append only
        // what fits their own time at that pace, so that a save waits at most that long. Short
        // slices cost the whole more frames, and so more time, to arrive.
        layoutMaxMs: 500,
        following: false,
        unitsPerMs: 0,    // the text the previous slice appended and laid out per millisecond
        sliceEnd: 0,      // when the previous slice ended
        endUnits: 32768,  // at least this much of a long document's end is shown at once
        received: [],     // the pieces of the next append's html that came ahead of it
        // Functions that ready new content for the page (buttons, theme-following pictures),
        // each called with a node that holds it before it joins the page.
        preparers: []
    };

    // Registers preparer and readies the content already there with it: the first screen comes
    // in the page itself, before this script runs.
    content.addPreparer = function (preparer) {
        content.preparers.push(preparer);
        var target = element();
        if (target) {
            preparer(target);
        }
    };

    function prepare(root) {
        for (var i = 0; i < content.preparers.length; i++) {
            content.preparers[i](root);
        }
    }

    function element() {
        return document.getElementById('content');
    }

    // Parses html as children of the content would be read, in a detached element of the same
    // kind, where nothing in it runs, loads or is laid out.
    content.parse = function (html) {
        var holder = document.createElement(element().localName);
        holder.innerHTML = html;
        return holder;
    };

    // Moves the first count nodes of holder to the end of the content, or in front of before; the
    // new code blocks wait for highlighting and the new headings join the lists of headings (they
    // follow every heading there, so the lists stay in document order), unless headings is false.
    function moveToContent(holder, count, before, headings) {
        var target = element();
        // Text that continues the content's last text node joins it, as one parse of both would.
        var last = before ? before.previousSibling : target.lastChild;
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
        var headingsAll = headings === false ? [] : fragment.querySelectorAll('h1, h2, h3, h4, h5, h6');
        var headingsMain = headings === false ? [] : fragment.querySelectorAll('h1, h2');
        var code = typeof hljs !== 'undefined'
            ? Inkwarden.highlighting.notHighlighted(fragment.querySelectorAll('pre code')) : [];
        prepare(fragment);
        target.insertBefore(fragment, before || null);
        Inkwarden.appendAll(Inkwarden.headings.all, headingsAll);
        Inkwarden.appendAll(Inkwarden.headings.main, headingsMain);
        if (headings === false) {
            // The end of the document, shown ahead of the parts in front of it: the queue keeps
            // document order, so its few blocks are highlighted at once.
            code.forEach(Inkwarden.highlighting.highlight);
        } else {
            Inkwarden.highlighting.queue(code);
        }
    }

    function appendToContent(html) {
        var holder = content.parse(html);
        moveToContent(holder, holder.childNodes.length, content.spacer);
    }

    // The parts are { html, bounds, next, last, parsed, base, before }: the text of the rest, the
    // offsets where its parts begin and end, the next part to append, the first of the parts shown
    // after the spacer (one past the last part while none is), the parts a find has parsed
    // already, by number, each a holder of its nodes, where the rest begins in the whole content,
    // in UTF-16 code units (NaN when not known), and that or an estimate of it. A part is appended
    // from its holder, or else parsed as it goes.
    function holderOf(parts, index) {
        var holder = parts.parsed[index] || content.parse(content.partHTML(parts, index, index + 1));
        delete parts.parsed[index];
        return holder;
    }

    function partCount(parts) {
        return parts.bounds.length - 1;
    }

    function appendNextPart() {
        var parts = content.pending;
        var holder = holderOf(parts, parts.next++);
        moveToContent(holder, holder.childNodes.length, content.spacer);
        if (parts.next === parts.last) {
            joinTheLastPart();
        }
    }

    // Shows the last parts, at least endUnits of them, after a spacer that stands for the parts in
    // front of them, when more than one part is waiting and the end is not shown yet. Their
    // headings join the lists once the parts in front of them have.
    function showTheLastPart() {
        var parts = content.pending;
        if (!parts || parts.last !== partCount(parts) || parts.last - parts.next < 2) {
            return;
        }
        var end = partCount(parts);
        var first = end - 1;
        while (first - 1 > parts.next && parts.bounds[end] - parts.bounds[first] < content.endUnits) {
            first--;
        }
        var spacer = document.createElement('div');
        spacer.className = 'parts-waiting';
        spacer.setAttribute('aria-hidden', 'true');
        element().appendChild(spacer);
        content.spacer = spacer;
        parts.last = first;
        for (var i = first; i < end; i++) {
            var holder = holderOf(parts, i);
            moveToContent(holder, holder.childNodes.length, null, false);
        }
        sizeSpacer();
    }

    // The spacer is as tall as the parts it stands for would be at the height per code unit of
    // the content before it.
    function sizeSpacer() {
        var parts = content.pending;
        var spacer = content.spacer;
        if (!parts || !spacer) {
            return;
        }
        var before = spacer.offsetTop - element().offsetTop;
        var shownUnits = parts.before + parts.bounds[parts.next];
        var perUnit = shownUnits > 0 ? before / shownUnits : 0;
        var waiting = parts.bounds[parts.last] - parts.bounds[parts.next];
        spacer.style.height = Math.round(waiting * perUnit) + 'px';
    }

    // The parts in front of the last one are all there: the spacer goes, with the text nodes on
    // both sides of it joined as one parse would have them, and the headings of the last part
    // join the lists.
    function joinTheLastPart() {
        content.pending = null;
        var spacer = content.spacer;
        if (!spacer) {
            return;
        }
        content.spacer = null;
        // The lists keep their identity: a heading jump may hold one while the parts join.
        for (var node = spacer.nextElementSibling; node; node = node.nextElementSibling) {
            addHeadings(node);
        }
        var before = spacer.previousSibling;
        var after = spacer.nextSibling;
        spacer.remove();
        if (before && after && before.nodeType === Node.TEXT_NODE && after.nodeType === Node.TEXT_NODE) {
            before.appendData(after.data);
            after.remove();
        }
    }

    // Adds element and the headings in it to the lists of headings.
    function addHeadings(element) {
        if (element.matches('h1, h2, h3, h4, h5, h6')) {
            Inkwarden.headings.all.push(element);
        }
        if (element.matches('h1, h2')) {
            Inkwarden.headings.main.push(element);
        }
        Inkwarden.appendAll(Inkwarden.headings.all, element.querySelectorAll('h1, h2, h3, h4, h5, h6'));
        Inkwarden.appendAll(Inkwarden.headings.main, element.querySelectorAll('h1, h2'));
    }

    // Takes the last part out of the page again, back among the parts waiting, when the text
    // waiting is about to change.
    function takeBackTheLastPart() {
        var parts = content.pending;
        var spacer = content.spacer;
        if (!parts || !spacer) {
            return;
        }
        while (spacer.nextSibling) {
            spacer.nextSibling.remove();
        }
        spacer.remove();
        content.spacer = null;
        parts.last = partCount(parts);
    }

    // Runs change, which alters the page in front of the spacer, keeping a reader who looks at
    // what lies below the spacer's top where they were, and one at the bottom at the bottom.
    function keepingTheView(change) {
        var spacer = content.spacer;
        var root = document.documentElement;
        var atBottom = window.scrollY > 0 && window.scrollY + window.innerHeight >= root.scrollHeight - 2;
        var anchor = spacer && spacer.getBoundingClientRect().top < 0 ? spacer.nextElementSibling : null;
        var top = anchor ? anchor.getBoundingClientRect().top : 0;
        change();
        if (atBottom) {
            window.scrollTo({ top: root.scrollHeight, left: 0, behavior: 'instant' });
        } else if (anchor && anchor.isConnected) {
            var moved = anchor.getBoundingClientRect().top - top;
            if (moved !== 0) {
                window.scrollBy({ top: moved, left: 0, behavior: 'instant' });
            }
        }
    }

    // The html of the parts from first up to, not including, end; the rest is cut at block
    // starts, so a run of parts parses as one piece exactly as it does part by part.
    content.partHTML = function (parts, first, end) {
        return parts.html.substring(parts.bounds[first], parts.bounds[end]);
    };

    // The parts still waiting in front of the spacer whose text may hold q, parsed where they are and kept so for the
    // slices that append them and for later finds; their holders, with those parsed by earlier
    // finds, in document order. Parsing is what takes the engine its time, so the parts' HTML is
    // read first.
    content.partsHolding = function (q) {
        var parts = content.pending;
        if (!parts) {
            return [];
        }
        var holders = [];
        var needle = Inkwarden.find.withPlainSigmas(q);
        for (var i = parts.next; i < parts.last; i++) {
            var html = parts.parsed[i] ? null : content.partHTML(parts, i, i + 1);
            if (html !== null && Inkwarden.find.htmlMayHold(html, needle)) {
                parts.parsed[i] = content.parse(html);
            }
            if (parts.parsed[i]) {
                holders.push(parts.parsed[i]);
            }
        }
        return holders;
    };

    // Each slice waits for a frame, so that the parts before it are laid out and drawn and input
    // is handled in between.
    content.scheduleSlice = function () {
        var generation = content.generation;
        requestAnimationFrame(function () {
            Inkwarden.scheduleTask(function () { content.appendSlice(generation); });
        });
    };

    content.appendSlice = function (generation) {
        if (generation !== content.generation || !content.pending) {
            return;
        }
        var start = performance.now();
        var length = content.sliceMs;
        if (content.sliceEnd > 0) {
            length = Math.min(content.sliceMaxMs, Math.max(content.sliceMs, start - content.sliceEnd));
        }
        if (!content.spacer) {
            keepingTheView(showTheLastPart);
        }
        var parts = content.pending;
        var from = parts.bounds[parts.next];
        var pace = content.unitsPerMs > 0 ? content.unitsPerMs : Infinity;
        var units = (content.following ? length : content.layoutMaxMs) * pace;
        keepingTheView(function () {
            while (content.pending && content.pending.next < content.pending.last) {
                appendNextPart();
                if (parts.bounds[parts.next] - from >= units || performance.now() - start >= length) {
                    break;
                }
            }
            sizeSpacer();
        });
        var appended = parts.bounds[parts.next] - from;
        content.sliceEnd = performance.now();
        if (appended > 0) {
            content.unitsPerMs = appended / Math.max(1, content.sliceEnd - start);
        }
        Inkwarden.find.showPendingMark();
        if (content.pending) {
            content.scheduleSlice();
        } else {
            contentComplete();
        }
    };

    // Appends every part still waiting, at once: each run of parts not parsed yet as one piece.
    content.finish = function () {
        var parts = content.pending;
        if (!parts) {
            return;
        }
        keepingTheView(function () {
            var run = parts.next;
            for (var i = parts.next; i <= parts.last; i++) {
                var holder = i < parts.last ? parts.parsed[i] : null;
                if (i === parts.last || holder) {
                    if (run < i) {
                        appendToContent(content.partHTML(parts, run, i));
                    }
                    if (holder) {
                        moveToContent(holder, holder.childNodes.length, content.spacer);
                    }
                    run = i + 1;
                }
            }
            parts.next = parts.last;
            joinTheLastPart();
        });
        contentComplete();
        Inkwarden.find.showPendingMark();
    };

    // How the page scrolls to a place the reader asked for. While parts still arrive, each slice
    // changes the page's height under a smooth scroll, and keeping the reader's view in place
    // then stops that scroll halfway: the page moves at once instead.
    content.scrollBehavior = function () {
        return content.pending !== null ? 'instant' : 'smooth';
    };

    // The end of the content is there to scroll to, with the parts in front of it still waiting.
    content.showEnd = function () {
        showTheLastPart();
    };

    function dropPendingContent() {
        takeBackTheLastPart();
        content.pending = null;
        content.received = [];
        Inkwarden.find.pendingMark = null;
        content.generation++;
        forgetThePace();
    }

    // The next parts to come are appended at no pace known yet.
    function forgetThePace() {
        content.sliceEnd = 0;
        content.unitsPerMs = 0;
        content.following = false;
    }

    // The page grew under a reader who had scrolled: the scroll fraction reported while it was
    // shorter no longer holds, so the host hears it again. The change marks of a save made while
    // the parts arrived come now.
    function contentComplete() {
        forgetThePace();
        Inkwarden.changes.showWaiting();
        if (window.scrollY > 0) {
            Inkwarden.messages.reportScrollLater();
        }
    }

    // The top-level nodes of the content as the host describes them: the tag name of an element,
    // "#" for text.
    function nodeShape(node) {
        return node.nodeType === Node.ELEMENT_NODE ? node.localName : '#';
    }

    // The index of the first top-level node of every block, and one past the last, when the
    // content has exactly the blocks of shownShape (blocks separated by spaces, their nodes by
    // commas); null otherwise. A 10 MB document has a hundred thousand top-level nodes, so the
    // description is read in place and the nodes walked as siblings.
    function blockStarts(target, shownShape) {
        var shape = String(shownShape);
        var starts = [];
        var node = target.firstChild;
        var at = 0;
        if (shape !== '') {
            starts.push(0);
            var from = 0;
            for (;;) {
                var end = from;
                while (end < shape.length && shape.charCodeAt(end) !== 44 && shape.charCodeAt(end) !== 32) {
                    end++;
                }
                if (!node || nodeShape(node) !== shape.substring(from, end)) {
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
    content.blockStarts = blockStarts;

    // The content becomes html, highlighted as it loads.
    content.replace = function (html) {
        dropPendingContent();
        var target = element();
        target.innerHTML = html;
        prepare(target);
        if (typeof hljs !== 'undefined') {
            Inkwarden.highlighting.highlightCode(target);
        }
        Inkwarden.headings.rebuild();
    };

    // The same page as replace(html) would leave for the whole fragment whose blocks the host has
    // compared with the ones shown: the first keepFront and last keepBack blocks stay, with their
    // highlighted code, and the blocks between them become html. Throws, changing nothing, when
    // the content does not have the blocks of shownShape; the host then replaces the whole
    // content. The changed blocks span from up to to in the fragment shown, in UTF-16 code units:
    // when they lie among the parts still waiting, only the text waiting changes.
    content.replaceBlocks = function (shownShape, keepFront, keepBack, html, from, to) {
        if (replaceWaiting(Number(from), Number(to), String(html))) {
            return;
        }
        var target = element();
        content.finish();
        Inkwarden.find.removeMarks();
        var starts = blockStarts(target, shownShape);
        var front = Number(keepFront);
        var back = Number(keepBack);
        var blockCount = starts ? starts.length - 1 : 0;
        if (!starts || !(front >= 0) || !(back >= 0) || front + back > blockCount) {
            throw new Error('the content is not the one described');
        }
        var first = starts[front];
        var end = starts[blockCount - back];
        var following = end < target.childNodes.length ? target.childNodes[end] : null;
        for (var i = end - 1; i >= first; i--) {
            target.removeChild(target.childNodes[i]);
        }
        // Parsed in a detached element of the same kind, so the new blocks are read as the
        // content's children would be, and nothing in them runs.
        var holder = document.createElement(target.localName);
        holder.innerHTML = html;
        prepare(holder);
        while (holder.firstChild) {
            target.insertBefore(holder.firstChild, following);
        }
        if (typeof hljs !== 'undefined') {
            Inkwarden.highlighting.highlightList(Inkwarden.highlighting.notHighlighted(target.querySelectorAll('pre code')));
        }
        Inkwarden.headings.rebuild();
    };

    // The text from up to to of the fragment shown becomes html when it lies among the parts
    // still waiting (those after the spacer included); false, changing nothing, otherwise. The
    // parts from the changed one on are cut again: at the change's start, and after it where
    // they were cut before. The last part is shown again at once, so the end never goes blank.
    function replaceWaiting(from, to, html) {
        var parts = content.pending;
        if (!parts || isNaN(parts.base) || isNaN(from) || isNaN(to)) {
            return false;
        }
        var start = from - parts.base;
        var end = to - parts.base;
        var bounds = parts.bounds;
        if (start < bounds[parts.next] || end < start || end > bounds[bounds.length - 1]) {
            return false;
        }
        content.following = true;
        keepingTheView(function () {
            takeBackTheLastPart();
            Inkwarden.find.removeMarks();
            var shift = html.length - (end - start);
            var cut = [];
            for (var i = 0; i < bounds.length && bounds[i] < start; i++) {
                cut.push(bounds[i]);
            }
            if (cut.length === 0 || start > cut[cut.length - 1]) {
                cut.push(start);
            }
            for (var k = 0; k < bounds.length; k++) {
                if (bounds[k] > end || (bounds[k] === end && end > start)) {
                    cut.push(bounds[k] + shift);
                }
            }
            parts.html = parts.html.substring(0, start) + html + parts.html.substring(end);
            if (cut[cut.length - 1] !== parts.html.length) {
                cut.push(parts.html.length);
            }
            forgetParsedFrom(parts, cut, start);
            parts.bounds = cut;
            parts.last = partCount(parts);
            if (parts.next >= parts.last) {
                // Nothing waits any more but, perhaps, an empty last part.
                parts.next = parts.last;
                joinTheLastPart();
                return;
            }
            showTheLastPart();
            sizeSpacer();
        });
        return true;
    }

    // A find's parsed parts that a change from start on touches are parsed again when needed.
    function forgetParsedFrom(parts, bounds, start) {
        for (var index in parts.parsed) {
            if (Number(index) + 1 >= bounds.length || bounds[Number(index) + 1] > start) {
                delete parts.parsed[index];
            }
        }
    }

    // Adds html to the end of the content, as children of the content as all of it would be read,
    // in slices between frames. cuts lists, comma-separated, the offsets in html where a top-level
    // block begins that may start a slice; at is where html begins in the whole fragment, in
    // UTF-16 code units, when known. Content still waiting from an earlier call comes first: when
    // html continues it, it joins the text waiting, so that a document growing at its end while
    // parts of it still arrive is not laid out all at once. The pieces received since the last
    // append come before html, and cuts count them in.
    content.append = function (html, cuts, at) {
        var text = content.received.join('') + String(html);
        content.received = [];
        var base = at === undefined || at === null ? NaN : Number(at);
        var parts = content.pending;
        var offset = 0;
        if (parts && !isNaN(base) && parts.base + parts.html.length === base) {
            offset = parts.html.length;
        } else {
            content.finish();
            parts = null;
        }
        if (text === '') {
            return;
        }
        var bounds = parts ? parts.bounds.slice() : [0];
        var offsets = String(cuts) === '' ? [] : String(cuts).split(',');
        for (var i = 0; i < offsets.length; i++) {
            var cut = offset + Number(offsets[i]);
            if (cut > bounds[bounds.length - 1] && cut < offset + text.length) {
                bounds.push(cut);
            }
        }
        bounds.push(offset + text.length);
        if (parts) {
            content.following = true;
            keepingTheView(function () {
                takeBackTheLastPart();
                parts.html += text;
                parts.bounds = bounds;
                parts.last = partCount(parts);
                showTheLastPart();
            });
            return;
        }
        // Without at, the content's markup stands in for the spacer's estimate.
        var before = isNaN(base) ? element().innerHTML.length : base;
        content.pending = {
            html: text, bounds: bounds, next: 0, last: bounds.length - 1, parsed: {}, base: base, before: before
        };
        Inkwarden.loadFonts();
        content.scheduleSlice();
    };

    // A piece of the next append's html, which the host passes in pieces because that costs it
    // far less than one call.
    content.receive = function (html) {
        content.received.push(String(html));
    };

    // A page printed while content or highlighting is still coming is printed whole and
    // highlighted.
    window.addEventListener('beforeprint', function () {
        content.finish();
        Inkwarden.highlighting.finish();
    });
})();
