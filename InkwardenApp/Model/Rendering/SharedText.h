#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace inkwarden {

// A text that never changes, whose copies share one buffer. A document's text and HTML pass from
// the render service through its cache and the pane's model to the web view's bridge, each of
// which keeps them: copying a 10 MB document's 14 MB of HTML at every step held the interface
// thread for a tenth of a second when it arrived, and for milliseconds on every change of the
// pane after. Copies share, and two copies compare equal without reading their text.
class SharedText {
public:
    SharedText() = default;  // empty
    // Takes text over (implicit, as a string converts to the text it holds).
    SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    const std::string& str() const { return text_ ? *text_ : none(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    std::size_t size() const { return str().size(); }
    bool empty() const { return str().empty(); }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.text_ == b.text_ || a.str() == b.str();
    }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

private:
    static const std::string& none() {
        static const std::string none;
        return none;
    }

    std::shared_ptr<const std::string> text_;
};

}  // namespace inkwarden
