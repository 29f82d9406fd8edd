#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace inkwarden {

// Makes heading ids from heading text: lower-cased with the full Unicode mapping, spaces turned into
// "-", and only letters, numbers and "-" kept, judged per grapheme cluster. One builder serves one
// render, so the ICU break iterator is created at most once per document.
class HeadingIDBuilder {
public:
    HeadingIDBuilder();
    ~HeadingIDBuilder();
    HeadingIDBuilder(const HeadingIDBuilder&) = delete;
    HeadingIDBuilder& operator=(const HeadingIDBuilder&) = delete;

    // Appends the id for a heading whose plain text is text (UTF-8); nothing when nothing is kept.
    void append(std::string& out, std::string_view text);
    // The id alone.
    std::string make(std::string_view text);

private:
    void appendFromUnicode(std::string& out, std::string_view text);

    std::unique_ptr<icu::BreakIterator> clusters_;
};

}  // namespace inkwarden
