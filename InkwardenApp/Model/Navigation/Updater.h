#pragma once

#include "InkwardenApp/Platform/Log.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkwarden {

// The application's update check. Linux programs are normally updated by the package manager
// that installed them; only a build given a release feed (a small JSON document such as
// {"version": "1.2.0", "url": "https://…/releases/1.2.0"}) looks for newer releases itself, and
// then only when the reader asks. Interface-thread only.
class Updater {
public:
    // The feed's text, or why it could not be had. Called once, on the interface thread.
    using FeedCompletion = std::function<void(std::optional<std::string> text, std::string error)>;
    // Fetches the document at a URI and calls the completion once.
    using FeedReader = std::function<void(const std::string& uri, FeedCompletion completion)>;

    struct Result {
        enum class Kind {
            managedByPackageManager,  // no feed: nothing was checked
            upToDate,                 // the feed's release is not newer than this one
            available,                // version is newer; url says where to get it (may be empty; only https or http)
            failed,                   // the feed could not be read or understood; detail says why
        };
        Kind kind = Kind::managedByPackageManager;
        std::string version;
        std::string url;
        std::string detail;
        bool operator==(const Result&) const = default;
    };

    Updater(std::string currentVersion, std::string feedURL, FeedReader reader);
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // The production instance: this build's version and feed, read through GIO. Made on first use.
    static Updater& shared();
    // Reads a feed through GIO, which handles file: addresses itself and network ones through the
    // desktop's virtual file system where it is installed.
    static void readFeedThroughGio(const std::string& uri, FeedCompletion completion);

    // The start-up step: says in the log how this build is updated. Checks nothing by itself.
    void start() const;

    // The reader's check: answers managedByPackageManager at once without a feed, otherwise
    // reads the feed and answers when it has. A check asked for while one runs gets the same
    // answer.
    void checkForUpdates(std::function<void(const Result&)> completion);

    // The answer to a feed's text for currentVersion.
    static Result resultFromFeed(std::string_view currentVersion, std::string_view feedText);

    // Orders dotted version numbers ("1.10.0" after "1.9.2"); missing parts count as 0 and a
    // part's non-numeric tail is ignored. Negative, zero or positive like strcmp.
    static int compareVersions(std::string_view a, std::string_view b);

private:
    std::string currentVersion_;
    std::string feedURL_;
    FeedReader reader_;
    std::vector<std::function<void(const Result&)>> waiting_;
    Log log_{"Updater"};
};

}  // namespace inkwarden
