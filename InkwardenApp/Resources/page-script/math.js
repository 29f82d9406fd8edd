// Formulas. The renderer writes each as its source with its delimiters ($...$ in span.math-inline,
// $$...$$ in span.math-display or, for a math fence, div.math-display), which is what the page
// shows, prints, finds and copies until KaTeX has typeset it. The host adds KaTeX only to pages
// whose content holds formulas; its script ends by calling math.useTypesetter. Formulas are
// typeset in slices between frames, so a page of hundreds scrolls while they are set, and each
// stays the element it was (a block update compares the content's blocks with the ones shown).
// A formula KaTeX refuses shows its source in the error colour, with KaTeX's message on hover.
(function () {
    var math = Inkwarden.math = {
        typesetter: null, // KaTeX, once its script has run
        waiting: [],      // formulas not typeset yet, in the order they came
        scheduled: false,
        sliceMs: 30,
        sliceMaxMs: 150,
        sliceEnd: 0,      // when the previous slice ended, 0 before the first
        // Nothing a document writes may run or load: no \href, \url, \includegraphics or \html*
        // (trust off), macro expansion stops after maxExpand steps (a recursive \def), sizes
        // stop at maxSize em, and a formula longer than maxLength stays its source.
        options: { throwOnError: true, trust: false, strict: 'ignore', maxExpand: 1000, maxSize: 50, output: 'htmlAndMathml' },
        maxLength: 20000,
        finishedAt: null, // performance.now() when the last formula waiting was typeset
        nearWaiting: 0,   // of the first formulas waiting, how many lie within a screen of the view
        nearDoneAt: null  // performance.now() when those were typeset
    };
    var selector = '.math-inline, .math-display';
    var done = new WeakSet();

    // The TeX of a formula's source: its text without the delimiters it was written with.
    function texOf(element, source) {
        var delimiter = element.classList.contains('math-display') ? 2 : 1;
        return source.substring(delimiter, source.length - delimiter);
    }

    function showError(element, source, message) {
        element.textContent = source;
        element.classList.add('math-error');
        element.title = message;
    }

    math.typeset = function (element) {
        if (done.has(element)) {
            return;
        }
        done.add(element);
        var source = element.textContent;
        if (source.length > math.maxLength) {
            showError(element, source, 'This formula is too long to typeset.');
            return;
        }
        var options = Object.assign({ displayMode: element.classList.contains('math-display'), macros: {} }, math.options);
        try {
            math.typesetter.render(texOf(element, source), element, options);
            element.classList.add('math-typeset');
        } catch (e) {
            showError(element, source, String(e && e.message || e));
        }
    };

    // Each slice changes the page, and the engine lays it out again before the next one, which on
    // a page of hundreds of formulas takes longer than the slice: a slice therefore runs at least
    // sliceMs and at least as long as the engine took since the previous one, up to sliceMaxMs,
    // so that typesetting gets about half of the time while the page still scrolls.
    function slice() {
        math.scheduled = false;
        var start = performance.now();
        var budget = Math.min(math.sliceMaxMs, Math.max(math.sliceMs, math.sliceEnd ? start - math.sliceEnd : 0));
        while (math.waiting.length > 0 && performance.now() - start < budget) {
            var element = math.waiting.shift();
            if (element.isConnected) {
                math.typeset(element);
            }
            if (math.nearWaiting > 0 && --math.nearWaiting === 0) {
                math.nearDoneAt = performance.now();
            }
        }
        math.sliceEnd = performance.now();
        if (math.waiting.length === 0) {
            math.finishedAt = math.sliceEnd;
            math.sliceEnd = 0;
        }
        schedule();
    }

    function schedule() {
        if (!math.scheduled && math.waiting.length > 0) {
            math.scheduled = true;
            Inkwarden.scheduleTask(slice);
        }
    }

    function queue(root) {
        Inkwarden.appendAll(math.waiting, root.querySelectorAll(selector));
        schedule();
    }

    // The formulas on screen, and a screen above and below it, go first.
    function queueNearViewportFirst(list) {
        var margin = window.innerHeight;
        var far = [];
        for (var i = 0; i < list.length; i++) {
            var box = list[i].getBoundingClientRect();
            if (box.bottom >= -margin && box.top <= window.innerHeight + margin) {
                math.waiting.push(list[i]);
            } else {
                far.push(list[i]);
            }
        }
        math.nearWaiting = math.waiting.length;
        Inkwarden.appendAll(math.waiting, far);
        schedule();
    }

    // Called by KaTeX's script, with its style sheet (fonts inlined): every formula of the
    // content, and of content that comes later, is typeset from now on.
    math.useTypesetter = function (katex, css) {
        if (math.typesetter) {
            return;
        }
        math.typesetter = katex;
        var style = document.createElement('style');
        style.textContent = css;
        document.head.appendChild(style);
        var content = document.getElementById('content');
        if (content) {
            queueNearViewportFirst(content.querySelectorAll(selector));
        }
    };

    math.finish = function () {
        while (math.typesetter && math.waiting.length > 0) {
            math.typeset(math.waiting.shift());
        }
    };

    Inkwarden.content.addPreparer(function (root) {
        if (math.typesetter) {
            queue(root);
        }
    });

    // Text the reader can see: the MathML that KaTeX writes beside its drawing for screen readers
    // and copying is hidden, and find passes over it.
    math.isHiddenText = function (node) {
        var parent = node.parentElement;
        return parent !== null && parent.closest('.katex-mathml') !== null;
    };

    window.addEventListener('beforeprint', math.finish);
})();
