// Runs once in every document page, injected at document end after the highlighter library. The
// build joins the files of page-script/ into one script, in the order InkwardenApp/CMakeLists.txt
// lists them, and the host follows it with the reading keys of its table of shortcuts
// (Inkwarden.keys.bind). Everything lives in the one object Inkwarden, a member for each concern;
// the only other globals are the functions the host calls (host.js), which
// InkwardenApp/Model/Page/PageInterface.h names. The host hears back only through the message
// handlers that PageInterface.h lists (messageChannels).
var Inkwarden = {};

(function () {
    // Runs work as a task of its own, so the engine lays out, paints and handles input before it.
    // The timer is captured once, so that a page replacing its timers later does not stop the
    // slices that highlight and append.
    var setTimer = window.setTimeout.bind(window);
    Inkwarden.scheduleTask = function (work) {
        setTimer(work, 0);
    };

    // The engine styles and lays out the whole page again whenever a web font arrives, which on a
    // long document takes seconds each time: a page about to grow long, or given fonts of its own,
    // loads every face it declares at once while it is still short, rather than one by one as the
    // text further down first needs each.
    Inkwarden.loadFonts = function () {
        document.fonts.forEach(function (face) {
            if (face.status === 'unloaded') {
                face.load().catch(function () {});
            }
        });
    };

    // The first index from 0 to count at which isBefore no longer holds, for a property that holds
    // of a prefix: blocks and headings come in document order, so the offsets measured from them
    // only grow, and halving finds the place among a hundred thousand with a few measurements.
    Inkwarden.partitionPoint = function (count, isBefore) {
        var low = 0;
        var high = count;
        while (low < high) {
            var middle = (low + high) >> 1;
            if (isBefore(middle)) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    };

    // Adds the items of list, an array or a node list, to the end of array. One at a time: a
    // document may have more of them than a call takes arguments.
    Inkwarden.appendAll = function (array, list) {
        for (var i = 0; i < list.length; i++) {
            array.push(list[i]);
        }
    };
})();
