// Images that cannot load (a badge read offline, a file that moved) would draw the engine's
// broken-image box. The page shows their alt text in the line instead, or nothing without one.
// The content's own nodes stay untouched: a failure is a rule in the page's head, keyed on the
// image's address, so every image of that address, also one arriving with later content, shows the
// same, and an image of that address that does load takes the rule away.
// Each rule is a style sheet of its own, appended after the others. The engine restyles only the
// elements a sheet added at the end may match, but restyles the whole page when a sheet's rules
// change: on a long page with hundreds of failing addresses, one sheet grown rule by rule kept the
// page busy for tens of seconds.
(function () {
    var images = Inkwarden.images = {
        failedStyles: {}  // selector -> its <style> in the head, for every address that failed
    };

    function selectorOf(image) {
        var src = image.getAttribute('src');
        if (src !== null) {
            return '#content img[src="' + CSS.escape(src) + '"]';
        }
        var srcset = image.getAttribute('srcset');
        return srcset === null ? null : '#content img:not([src])[srcset="' + CSS.escape(srcset) + '"]';
    }

    function failed(image) {
        var selector = selectorOf(image);
        if (selector === null || images.failedStyles[selector]) {
            return;
        }
        var style = document.createElement('style');
        style.textContent = selector + ' { content: ""; }';
        document.head.appendChild(style);
        images.failedStyles[selector] = style;
    }

    function loaded(image) {
        var selector = selectorOf(image);
        var style = selector === null ? undefined : images.failedStyles[selector];
        if (!style) {
            return;
        }
        delete images.failedStyles[selector];
        style.remove();
    }

    // Load and error events do not bubble, so the page listens in the capture phase.
    document.addEventListener('error', function (e) {
        if (e.target instanceof HTMLImageElement) {
            failed(e.target);
        }
    }, true);
    document.addEventListener('load', function (e) {
        if (e.target instanceof HTMLImageElement) {
            loaded(e.target);
        }
    }, true);
    // Images of the first page may have failed before this script ran; decoding a finished image
    // fails exactly when it is broken.
    Array.prototype.forEach.call(document.querySelectorAll('#content img'), function (image) {
        if (image.complete && (image.getAttribute('src') || image.getAttribute('srcset'))) {
            image.decode().catch(function () {
                if (image.complete && image.naturalWidth === 0) {
                    failed(image);
                }
            });
        }
    });
})();
