// A copy button on every code block, shown while the pointer is over the block or the keyboard is
// on the button. It copies the code's text exactly, through the host (the page may not write the
// clipboard), and says "Copied" for a moment. The button holds no text of its own, so the block's
// text, its find matches and its highlighting stay as they were; its label comes from the style
// sheet and its accessible name from aria-label.
(function () {
    var codeBlocks = Inkwarden.codeBlocks = {
        confirmMs: 1500  // how long the button says "Copied"
    };

    // The page's own buttons: a document may write a button of the same class into its code.
    var buttons = new WeakSet();
    var copyLabel = 'Copy code';
    var copiedLabel = 'Copied';

    function codeOf(pre) {
        var code = pre.querySelector(':scope > code');
        return code || pre;
    }

    function addButton(pre) {
        var last = pre.lastElementChild;
        if (last && buttons.has(last)) {
            return;
        }
        var button = document.createElement('button');
        button.type = 'button';
        button.className = 'code-copy';
        button.setAttribute('aria-label', copyLabel);
        button.title = copyLabel;
        buttons.add(button);
        pre.appendChild(button);
    }

    // Every block of code in root: a captioned block's pre and a bare pre > code alike.
    Inkwarden.content.addPreparer(function (root) {
        var pres = root.querySelectorAll('pre');
        for (var i = 0; i < pres.length; i++) {
            if (pres[i].querySelector(':scope > code') && !pres[i].closest('.front-matter, .front-matter-text')) {
                addButton(pres[i]);
            }
        }
    });

    codeBlocks.copy = function (button) {
        var text = codeOf(button.parentElement).textContent;
        window.webkit.messageHandlers.copyText.postMessage(text);
        button.classList.add('copied');
        button.setAttribute('aria-label', copiedLabel);
        button.title = copiedLabel;
        clearTimeout(button.inkwardenConfirm);
        button.inkwardenConfirm = setTimeout(function () {
            button.classList.remove('copied');
            button.setAttribute('aria-label', copyLabel);
            button.title = copyLabel;
        }, codeBlocks.confirmMs);
    };

    document.addEventListener('click', function (e) {
        var button = e.target instanceof Element ? e.target.closest('button.code-copy') : null;
        if (button && buttons.has(button) && button.parentElement) {
            e.preventDefault();
            codeBlocks.copy(button);
        }
    });
})();
