// The reading keys. Which key does what comes from the application's table of shortcuts, the
// same table the shortcut card lists: the host hands it over through bind() after this script.
// Here are the actions the table names.
(function () {
    var keys = Inkwarden.keys = {
        // { key, shift, presses, action }: the key as KeyboardEvent.key reports it; whether Shift
        // must be "up", "down" or may be "either"; 2 for a key pressed twice, the second press
        // within 300 ms of the first with any keys in between; the name of its action.
        bindings: []
    };

    function scrollBy(top) {
        window.scrollBy({ top: top, behavior: Inkwarden.content.scrollBehavior() });
    }

    function fullPage() {
        return window.innerHeight - 60;
    }

    keys.actions = {
        scrollDown: function () { scrollBy(60); },
        scrollUp: function () { scrollBy(-60); },
        halfPageDown: function () { scrollBy(window.innerHeight / 2); },
        halfPageUp: function () { scrollBy(-window.innerHeight / 2); },
        pageDown: function () { scrollBy(fullPage()); },
        pageUp: function () { scrollBy(-fullPage()); },
        top: function () {
            window.scrollTo({ top: 0, behavior: Inkwarden.content.scrollBehavior() });
        },
        // The end of a long document is there before the parts in front of it.
        bottom: function () {
            var behavior = Inkwarden.content.scrollBehavior();
            Inkwarden.content.showEnd();
            window.scrollTo({ top: document.documentElement.scrollHeight, behavior: behavior });
        },
        previousHeading: function () { Inkwarden.headings.jump(-1, Inkwarden.headings.all); },
        nextHeading: function () { Inkwarden.headings.jump(1, Inkwarden.headings.all); },
        previousMainHeading: function () { Inkwarden.headings.jump(-1, Inkwarden.headings.main); },
        nextMainHeading: function () { Inkwarden.headings.jump(1, Inkwarden.headings.main); },
        previousChange: function () { Inkwarden.changes.jump(-1); },
        nextChange: function () { Inkwarden.changes.jump(1); }
    };

    keys.bind = function (bindings) {
        keys.bindings = bindings;
    };

    // The first press of a key that counts when pressed twice.
    var lastKey = '';
    var lastKeyTime = 0;

    function bindingOf(e) {
        for (var i = 0; i < keys.bindings.length; i++) {
            var binding = keys.bindings[i];
            if (binding.key === e.key && (binding.shift === 'either' || (binding.shift === 'down') === e.shiftKey)) {
                return binding;
            }
        }
        return null;
    }

    // Whether the focused element answers key itself: a field takes every key, a button or a
    // <summary> (which opens and closes its <details>) Space and Return; other keys still read.
    function answeredByTarget(target, key) {
        if (!(target instanceof Element)) {
            return false;
        }
        var tag = target.localName;
        if (tag === 'input' || tag === 'textarea' || tag === 'select' || target.isContentEditable) {
            return true;
        }
        return (tag === 'button' || tag === 'summary') && (key === ' ' || key === 'Enter');
    }

    document.addEventListener('keydown', function (e) {
        if (answeredByTarget(e.target, e.key) || e.metaKey || e.ctrlKey || e.altKey) {
            return;
        }
        var binding = bindingOf(e);
        if (!binding || !Object.prototype.hasOwnProperty.call(keys.actions, binding.action)) {
            return;
        }
        if (binding.presses === 2) {
            var now = Date.now();
            if (lastKey !== e.key || now - lastKeyTime >= 300) {
                lastKey = e.key;
                lastKeyTime = now;
                return;
            }
            lastKey = '';
        }
        keys.actions[binding.action]();
        e.preventDefault();
    });
})();
