// Find in the page: every match of a query marked, one of them the current match.
(function () {
    var find = Inkwarden.find = {
        marks: [],          // the marks of the matches, in document order
        current: -1,        // the index of the current match, -1 for none
        lastCurrent: -1,    // the index of the match shown as current before it
        pendingMark: null   // a current match still among the parts waiting, shown once appended
    };

    var MARK_STYLE = 'background:rgba(0,96,57,0.15);color:inherit;border-radius:2px;padding:0 1px;';
    var MARK_BACKGROUND = 'rgba(0,96,57,0.15)';
    var CURRENT_BACKGROUND = 'rgba(0,96,57,0.35)';

    // Lower-cases text one code point at a time so that every unit of the result can be traced
    // back to the character it came from. Some characters change length ("İ" becomes "i" plus a
    // combining dot), so offsets in the lower-cased text are not offsets in the original. Returns
    // the lower-cased text and, for each of its units, the original offsets where that unit's
    // character starts (starts) and ends (ends). ASCII text keeps its offsets and needs no map.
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

    // Text lowered as foldForFind lowers it, without the offsets: the query, so that both sides
    // agree on letters whose lower case depends on context (a final sigma), and whole blocks, to
    // see whether a match can be in them at all.
    find.foldText = function (text) {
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
    };

    // Text lowered one code point at a time keeps a final sigma where lowering a whole text may
    // make one; with every final sigma made plain, both read the same.
    find.withPlainSigmas = function (text) {
        return text.replace(/\u03c2/g, '\u03c3');
    };

    // Whether a text node parsed from html may hold needle, a query folded as foldText folds it,
    // then by withPlainSigmas. Every text node's text, folded so, is a stretch of what remains of
    // html without its markup, with its character references read and the same folding: false is
    // certain, true only possible. What that reading cannot follow (elements whose content is
    // read raw, a reference it does not know) answers true.
    var RAW_CONTENT = /<(?:script|style|textarea|title|xmp|iframe|noembed|noframes|noscript|plaintext)[\s\/>]|<!\[CDATA\[|\0/i;
    // Attribute values stand in double quotes after "=", as the renderer writes them; a name may
    // hold any other character but ">", quotes included. Other markup opened by "<!" or "<?" ends
    // at the first ">", as a parser reads it.
    var MARKUP = /<!--[\s\S]*?-->|<[A-Za-z\/](?:="[^"]*"|[^>])*>|<[!?][^>]*>/g;
    var REFERENCE = /&(?:#[xX]([0-9a-fA-F]{1,6})|#([0-9]{1,7})|([A-Za-z][A-Za-z0-9]*))(;?)/g;
    var NAMED_REFERENCES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };
    find.htmlMayHold = function (html, needle) {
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
        return unsure || find.withPlainSigmas(text.replace(/\r\n?/g, '\n').toLowerCase()).indexOf(needle) >= 0;
    };

    function makeMark() {
        var mark = document.createElement('mark');
        mark.className = 'find-highlight';
        mark.setAttribute('style', MARK_STYLE);
        return mark;
    }

    // Returns the original [start, end) offsets of the non-overlapping matches of q in the text of
    // one node, in order. A match that begins or ends inside the lower case of one character
    // covers that whole character.
    function matchesInText(text, q) {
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
        if (find.lastCurrent >= 0 && find.lastCurrent < find.marks.length) {
            find.marks[find.lastCurrent].style.background = MARK_BACKGROUND;
            find.marks[find.lastCurrent].classList.remove('find-current');
        }
        find.pendingMark = null;
        if (find.current >= 0 && find.current < find.marks.length) {
            var current = find.marks[find.current];
            current.style.background = CURRENT_BACKGROUND;
            current.classList.add('find-current');
            if (current.isConnected) {
                show(current);
            } else {
                find.pendingMark = current;
            }
        }
        find.lastCurrent = find.current;
    }

    // A current match among the parts still waiting is scrolled to once a slice has appended it.
    find.showPendingMark = function () {
        if (find.pendingMark && find.pendingMark.isConnected) {
            var mark = find.pendingMark;
            find.pendingMark = null;
            show(mark);
        }
    };

    function show(mark) {
        mark.scrollIntoView({ behavior: Inkwarden.content.scrollBehavior(), block: 'center' });
    }

    // Moves the children of every mark still in the page in front of it and removes the mark;
    // returns the parents the marks had, each once.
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

    function clear() {
        var parents = unwrapMarks(find.marks);
        for (var p = 0; p < parents.length; p++) {
            parents[p].normalize();
        }
        find.marks = [];
        find.current = -1;
        find.lastCurrent = -1;
        find.pendingMark = null;
    }

    // Takes the marks of an earlier find out of the content, as replacing the content would; the
    // find state itself stays as a replacement leaves it.
    find.removeMarks = function () {
        var parents = unwrapMarks(find.marks);
        for (var p = 0; p < parents.length; p++) {
            parents[p].normalize();
        }
    };

    // Highlighting rewrites a code block and would drop the marks inside it, so a find highlights
    // the waiting blocks whose text holds a match before it marks them, whether they are queued or
    // among the parts still to append (parsed into holders); highlighting makes no match that was
    // not there before. The others keep waiting.
    function highlightCodeHolding(q, holders) {
        if (typeof hljs === 'undefined') {
            return;
        }
        var highlighting = Inkwarden.highlighting;
        var holds = function (block) { return find.foldText(block.textContent).indexOf(q) >= 0; };
        for (var i = highlighting.next; i < highlighting.waiting.length; i++) {
            var queued = highlighting.waiting[i];
            if (queued && holds(queued)) {
                highlighting.waiting[i] = null;
                highlighting.highlight(queued);
            }
        }
        for (var h = 0; h < holders.length; h++) {
            highlighting.notHighlighted(holders[h].querySelectorAll('pre code')).filter(holds)
                .forEach(highlighting.highlight);
        }
    }

    // The text nodes under root that may hold a match of q, in document order. A long document has
    // hundreds of thousands of them and few blocks with a match, so a block whose whole text,
    // folded the same way, does not hold q is passed over without visiting its nodes. Only the
    // children of root from first up to stop are read, all of them without first.
    function textNodesHolding(root, q, first, stop) {
        var nodes = [];
        for (var block = first === undefined ? root.firstChild : first; block && block !== stop;
            block = block.nextSibling) {
            if (block.nodeType === Node.TEXT_NODE) {
                nodes.push(block);
                continue;
            }
            if (find.foldText(block.textContent).indexOf(q) < 0) {
                continue;
            }
            joinCutMatches(block, q);
            // A typeset formula is found as it reads, not by the MathML kept beside it.
            var hasMath = block.querySelector('.katex-mathml') !== null;
            var walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
            while (walker.nextNode()) {
                if (!hasMath || !Inkwarden.math.isHiddenText(walker.currentNode)) {
                    nodes.push(walker.currentNode);
                }
            }
        }
        return nodes;
    }

    // A run of letters thousands long comes cut into pieces by <wbr> (the renderer's LongWords),
    // each piece a text node of its own; the cuts that a match of q crosses under root are taken
    // out, so that the match lies in one node. The span's break-all keeps the lines where they
    // were.
    function joinCutMatches(root, q) {
        var spans = root.querySelectorAll('span.long-word');
        for (var s = 0; s < spans.length; s++) {
            var span = spans[s];
            var matches = matchesInText(span.textContent, q);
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

    // Wraps every match of q in the text under root in a mark and adds the marks to marks, in
    // document order; first and stop as for textNodesHolding.
    function markMatches(root, q, first, stop) {
        // Collect first: wrapping matches splits text nodes and would disturb a live walk.
        var nodes = textNodesHolding(root, q, first, stop);
        for (var n = 0; n < nodes.length; n++) {
            var node = nodes[n];
            var matches = matchesInText(node.data, q);
            if (matches.length === 0) {
                continue;
            }
            // Wrap from the last match back to the first, so that the offsets of the earlier
            // matches still hold in the shortened node.
            var marks = [];
            for (var m = matches.length - 1; m >= 0; m--) {
                var after = node.splitText(matches[m][1]);
                var matched = node.splitText(matches[m][0]);
                var mark = makeMark();
                node.parentNode.insertBefore(mark, after);
                mark.appendChild(matched);
                marks.push(mark);
            }
            for (var k = marks.length - 1; k >= 0; k--) {
                find.marks.push(marks[k]);
            }
        }
    }

    // Marks every match of query, the first of them current; an empty query clears the find.
    find.start = function (query) {
        clear();
        if (!query) {
            return;
        }
        var root = document.getElementById('content');
        if (!root) {
            return;
        }
        // The parts still waiting are read where they are, so a find over a long document answers
        // without waiting for the engine to lay it all out.
        // The last part of a long document may be shown after a spacer that stands for the parts
        // waiting in front of it: their matches come between.
        var q = find.foldText(String(query));
        var holders = Inkwarden.content.partsHolding(q);
        var spacer = Inkwarden.content.spacer;
        highlightCodeHolding(q, holders);
        markMatches(root, q, root.firstChild, spacer);
        for (var h = 0; h < holders.length; h++) {
            markMatches(holders[h], q);
        }
        if (spacer) {
            markMatches(root, q, spacer.nextSibling, null);
        }
        if (find.marks.length > 0) {
            find.current = 0;
            highlightCurrent();
        }
    };

    find.next = function () {
        if (find.marks.length === 0) {
            return;
        }
        find.current = (find.current + 1) % find.marks.length;
        highlightCurrent();
    };

    find.previous = function () {
        if (find.marks.length === 0) {
            return;
        }
        find.current = (find.current - 1 + find.marks.length) % find.marks.length;
        highlightCurrent();
    };
})();
