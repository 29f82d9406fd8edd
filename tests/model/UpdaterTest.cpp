#include "InkwardenApp/Model/Navigation/Updater.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

using Kind = Updater::Result::Kind;

TEST(Updater, WithoutAFeedChecksNothingAndSaysSo) {
    int reads = 0;
    Updater updater("0.1.0", "", [&](const std::string&, Updater::FeedCompletion) { ++reads; });
    std::vector<Updater::Result> answers;
    updater.checkForUpdates([&](const Updater::Result& result) { answers.push_back(result); });
    EXPECT_EQ(reads, 0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, Kind::managedByPackageManager);
}

TEST(Updater, ChecksAskedForWhileOneRunsShareItsAnswer) {
    Updater::FeedCompletion pending;
    std::vector<std::string> uris;
    Updater updater("0.1.0", "file:///feed.json", [&](const std::string& uri, Updater::FeedCompletion completion) {
        uris.push_back(uri);
        pending = std::move(completion);
    });
    std::vector<Kind> answers;
    updater.checkForUpdates([&](const Updater::Result& result) { answers.push_back(result.kind); });
    updater.checkForUpdates([&](const Updater::Result& result) { answers.push_back(result.kind); });
    ASSERT_EQ(uris, std::vector<std::string>{"file:///feed.json"});
    pending(std::nullopt, "Not found");
    EXPECT_EQ(answers, (std::vector<Kind>{Kind::failed, Kind::failed}));
}

struct FeedRow {
    std::string name;
    std::string feed;
    Updater::Result expected;
};

void PrintTo(const FeedRow& row, std::ostream* out) { *out << row.name; }

class UpdaterFeed : public ::testing::TestWithParam<FeedRow> {};

TEST_P(UpdaterFeed, AnswersForVersion0_9_2) {
    EXPECT_EQ(Updater::resultFromFeed("0.9.2", GetParam().feed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Updater, UpdaterFeed,
    ::testing::Values(
        FeedRow{"Newer",
                R"({"version": "0.10.0", "url": "https://example.org/r"})",
                {Kind::available, "0.10.0", "https://example.org/r", ""}},
        FeedRow{"NewerWithoutPage", R"({"version": "1"})", {Kind::available, "1", "", ""}},
        FeedRow{"PageOnlyOnTheWeb",
                R"({"version": "1", "url": "HTTP://example.org/r"})",
                {Kind::available, "1", "HTTP://example.org/r", ""}},
        FeedRow{
            "FilePageDropped", R"({"version": "1", "url": "file:///usr/bin/xterm"})", {Kind::available, "1", "", ""}},
        FeedRow{"ScriptPageDropped",
                R"json({"version": "1", "url": "javascript:alert(1)"})json",
                {Kind::available, "1", "", ""}},
        FeedRow{"RelativePageDropped", R"({"version": "1", "url": "/etc/passwd"})", {Kind::available, "1", "", ""}},
        FeedRow{"Same", R"({"version": "0.9.2"})", {Kind::upToDate, "0.9.2", "", ""}},
        FeedRow{"SameWithTrailingZero", R"({"version": "0.9.2.0"})", {Kind::upToDate, "0.9.2.0", "", ""}},
        FeedRow{"Older", R"({"version": "0.9.1"})", {Kind::upToDate, "0.9.1", "", ""}},
        FeedRow{"NotJSON", "<html>", {Kind::failed, "", "", "The release feed is not JSON"}},
        FeedRow{"NoVersion", R"({"url": "x"})", {Kind::failed, "", "", "The release feed names no version"}},
        FeedRow{"VersionNotText", R"({"version": 2})", {Kind::failed, "", "", "The release feed names no version"}}),
    inkwarden::test::CaseName());

TEST(Updater, ComparesVersionsPartByPart) {
    EXPECT_LT(Updater::compareVersions("1.9.2", "1.10.0"), 0);
    EXPECT_GT(Updater::compareVersions("2", "1.99"), 0);
    EXPECT_EQ(Updater::compareVersions("1.0", "1"), 0);
    EXPECT_EQ(Updater::compareVersions("1.2.0-beta", "1.2.0"), 0);
    EXPECT_EQ(Updater::compareVersions("", "0"), 0);
}

}  // namespace
}  // namespace inkwarden
