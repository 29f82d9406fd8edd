// What the page tells the host: a link clicked, a click in the pane, where it has scrolled to.
(function () {
    var messages = Inkwarden.messages = {};

    // Links never navigate the page: the host decides what to do with the address. Fragment links
    // (href="#...") are left to the page.
    document.addEventListener('click', function (e) {
        var target = e.target;
        if (target && target.nodeType !== Node.ELEMENT_NODE) {
            target = target.parentElement;
        }
        var link = target ? target.closest('a') : null;
        if (!link || typeof link.href !== 'string' || link.href === '') {
            return;
        }
        var written = link.getAttribute('href');
        if (written !== null && written.charAt(0) === '#') {
            return;
        }
        e.preventDefault();
        window.webkit.messageHandlers.openURL.postMessage(link.href);
    });

    document.addEventListener('mousedown', function () {
        window.webkit.messageHandlers.paneActivated.postMessage(true);
    });

    var scrollDebounce;

    // How far down the page is scrolled, from 0 at the top to 1 at the bottom.
    messages.scrollFraction = function () {
        var maxScroll = document.documentElement.scrollHeight - window.innerHeight;
        return maxScroll > 0 ? window.scrollY / maxScroll : 0;
    };

    // Only the last scroll event of a burst is reported, 200 ms after it.
    messages.reportScrollLater = function () {
        clearTimeout(scrollDebounce);
        scrollDebounce = setTimeout(function () {
            window.webkit.messageHandlers.scrollPosition.postMessage(messages.scrollFraction());
        }, 200);
    };
    window.addEventListener('scroll', messages.reportScrollLater);
})();
