#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace inkwarden {

// The web view of a document as the bridge drives it: whole-page loads and calls into the page
// script. The views implement it on WebKitGTK; tests record what was asked. Interface-thread only.
class WebPage {
public:
    // A string argument of a page call, bound to its name inside the called function.
    using Argument = std::pair<std::string, std::string>;

    virtual ~WebPage() = default;

    // Starts replacing the page by html, with relative links and images resolved against baseURI.
    virtual void loadHTML(const std::string& html, const std::string& baseURI) = 0;
    // Runs body as an async function in the page's own script world, in the top frame, with every
    // argument bound to its name; later calls completion with true when the function returned,
    // false when it threw or could not run. The argument values are never parsed as script.
    virtual void callAsyncJavaScript(const std::string& body, const std::vector<Argument>& arguments,
                                     std::function<void(bool succeeded)> completion) = 0;
    // Evaluates script in the page; its result and any failure are ignored.
    virtual void evaluateJavaScript(const std::string& script) = 0;
    // Shows the print dialog for the page and prints what the reader chooses; returns once the
    // dialog has closed.
    virtual void print() = 0;
};

}  // namespace inkwarden
