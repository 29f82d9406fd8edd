// Pictures that offer a variant for the dark appearance (<picture><source media="(prefers-color-
// scheme: dark)">) show the variant of the page's appearance. The engine matches such a media
// query against the desktop, which a theme forced in the application does not change; so while
// one is forced, each source whose whole media query asks for a colour scheme gets "all" or
// "not all" instead, and gets its own query back when the page follows the desktop again. A
// source's media decides which source the picture shows, so the picture changes with it.
(function () {
    var pictures = Inkwarden.pictures = {};

    var schemeQuery = /^\s*\(\s*prefers-color-scheme\s*:\s*(light|dark)\s*\)\s*$/i;
    // The query each source was written with, by source.
    var written = new WeakMap();

    function forcedTheme() {
        var theme = document.documentElement.getAttribute('data-theme');
        return theme === 'light' || theme === 'dark' ? theme : null;
    }

    function follow(source, theme) {
        if (!written.has(source)) {
            written.set(source, source.getAttribute('media'));
        }
        var query = written.get(source);
        var scheme = query === null ? null : schemeQuery.exec(query);
        if (!scheme) {
            return;
        }
        var media = theme === null ? query : (scheme[1].toLowerCase() === theme ? 'all' : 'not all');
        if (source.getAttribute('media') !== media) {
            source.setAttribute('media', media);
        }
    }

    function followIn(root, theme) {
        var sources = root.querySelectorAll('picture > source[media]');
        for (var i = 0; i < sources.length; i++) {
            follow(sources[i], theme);
        }
    }

    // The pictures of the content follow the theme the page has now.
    pictures.followTheme = function () {
        var target = document.getElementById('content');
        if (target) {
            followIn(target, forcedTheme());
        }
    };

    Inkwarden.content.addPreparer(function (root) {
        followIn(root, forcedTheme());
    });
})();
