#include "InkwardenApp/Model/Navigation/Updater.h"

#include "InkwardenApp/Platform/GLibPtr.h"
#include "InkwardenApp/Platform/HeapCallback.h"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <utility>

namespace inkwarden {

namespace {

// The next dotted part of version as a number, advancing past it; 0 once the text runs out.
unsigned long nextVersionPart(std::string_view& version) {
    unsigned long value = 0;
    const char* end = version.data() + version.size();
    const auto [stop, error] = std::from_chars(version.data(), end, value);
    if (error != std::errc{}) value = 0;
    const size_t dot = version.find('.', static_cast<size_t>(stop - version.data()));
    version = dot == std::string_view::npos ? std::string_view{} : version.substr(dot + 1);
    return value;
}

// The feed's release page, when it is a web address: the page is handed to the desktop to open,
// and a feed that named a file:, an application's or any other address would have it launch that.
std::string releasePage(const nlohmann::json& feed) {
    const auto url = feed.find("url");
    if (url == feed.end() || !url->is_string()) return "";
    const std::string& page = url->get_ref<const std::string&>();
    const GLibPtr<char> scheme(g_uri_parse_scheme(page.c_str()));
    if (!scheme || (g_ascii_strcasecmp(scheme.get(), "https") != 0 && g_ascii_strcasecmp(scheme.get(), "http") != 0)) {
        return "";
    }
    return page;
}

void onFeedLoaded(GObject* source, GAsyncResult* result, const Updater::FeedCompletion& completion) {
    GLibPtr<char> contents;
    gsize length = 0;
    GLibPtr<GError> error;
    if (g_file_load_contents_finish(G_FILE(source), result, contents.out(), &length, nullptr, error.out())) {
        completion(std::string(contents.get(), length), "");
        return;
    }
    completion(std::nullopt, error->message);
}

}  // namespace

void Updater::readFeedThroughGio(const std::string& uri, FeedCompletion completion) {
    const GLibPtr<GFile> file(g_file_new_for_uri(uri.c_str()));
    const AsyncCallback loaded =
        asyncCallback([completion = std::move(completion)](GObject* source, GAsyncResult* result) {
            onFeedLoaded(source, result, completion);
        });
    g_file_load_contents_async(file.get(), nullptr, loaded.function, loaded.data);
}

Updater::Updater(std::string currentVersion, std::string feedURL, FeedReader reader)
    : currentVersion_(std::move(currentVersion)), feedURL_(std::move(feedURL)), reader_(std::move(reader)) {}

void Updater::start() const {
    if (feedURL_.empty()) {
        log_.info("No release feed in this build; updates come from the package manager");
    } else {
        log_.info("Release feed " + feedURL_ + "; checked when the reader asks");
    }
}

void Updater::checkForUpdates(std::function<void(const Result&)> completion) {
    if (feedURL_.empty()) {
        completion(Result{});
        return;
    }
    waiting_.push_back(std::move(completion));
    if (waiting_.size() > 1) return;
    reader_(feedURL_, [this](std::optional<std::string> text, std::string error) {
        Result result =
            text ? resultFromFeed(currentVersion_, *text) : Result{Result::Kind::failed, "", "", std::move(error)};
        if (result.kind == Result::Kind::failed) log_.notice("Update check failed: " + result.detail);
        for (auto& waiting : std::exchange(waiting_, {})) waiting(result);
    });
}

Updater::Result Updater::resultFromFeed(std::string_view currentVersion, std::string_view feedText) {
    const nlohmann::json feed = nlohmann::json::parse(feedText, nullptr, false);
    if (feed.is_discarded() || !feed.is_object()) return {Result::Kind::failed, "", "", "The release feed is not JSON"};
    const auto version = feed.find("version");
    if (version == feed.end() || !version->is_string() || version->get<std::string>().empty()) {
        return {Result::Kind::failed, "", "", "The release feed names no version"};
    }
    const std::string latest = version->get<std::string>();
    if (compareVersions(latest, currentVersion) <= 0) return {Result::Kind::upToDate, latest, "", ""};
    return {Result::Kind::available, latest, releasePage(feed), ""};
}

int Updater::compareVersions(std::string_view a, std::string_view b) {
    while (!a.empty() || !b.empty()) {
        const unsigned long left = nextVersionPart(a);
        const unsigned long right = nextVersionPart(b);
        if (left != right) return left < right ? -1 : 1;
    }
    return 0;
}

}  // namespace inkwarden
