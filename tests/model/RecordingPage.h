#pragma once

#include "InkwardenApp/Model/Navigation/AppearanceSettings.h"
#include "InkwardenApp/Platform/WebPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace inkwarden::test {

// Writes every call a page object makes as one line; page-call completions wait until the test
// finishes them.
class RecordingPage final : public WebPage {
public:
    void loadHTML(const std::string& html, const std::string& baseURI) override {
        calls.push_back("load " + html + " @ " + baseURI);
    }
    void callAsyncJavaScript(const std::string& body, const std::vector<Argument>& arguments,
                             std::function<void(bool)> completion) override {
        std::string line = "call " + body;
        for (const auto& [name, value] : arguments) line += " " + name + "=" + value;
        calls.push_back(line);
        completions.push_back(std::move(completion));
    }
    void evaluateJavaScript(const std::string& script) override { calls.push_back("eval " + script); }
    void print() override { calls.push_back("print"); }

    // Completes the oldest page call that has not completed yet.
    void completeNext(bool succeeded) {
        ASSERT_FALSE(completions.empty());
        auto completion = std::move(completions.front());
        completions.erase(completions.begin());
        completion(succeeded);
    }
    // Completes the latest page call that has not completed yet.
    void completeLatest(bool succeeded) {
        ASSERT_FALSE(completions.empty());
        auto completion = std::move(completions.back());
        completions.pop_back();
        completion(succeeded);
    }
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    std::vector<std::function<void(bool)>> completions;
};
// A page as a test reads it: the theme forced in brackets, then the fragment.

inline std::string testPage(std::string_view fragment, std::optional<AppearanceMode> theme) {
    return "[" + (theme ? std::string(rawValue(*theme)) : std::string("none")) + "]" + std::string(fragment);
}

}  // namespace inkwarden::test
