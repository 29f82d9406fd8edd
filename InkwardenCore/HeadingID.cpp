#include "InkwardenCore/HeadingID.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace inkwarden {

namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isASCIILetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool keepsCluster(UChar32 first, bool isLoneHyphen) {
    return isLoneHyphen || u_hasBinaryProperty(first, UCHAR_ALPHABETIC)
           || u_getNumericValue(first) != U_NO_NUMERIC_VALUE;
}

}  // namespace

HeadingIDBuilder::HeadingIDBuilder() = default;
HeadingIDBuilder::~HeadingIDBuilder() = default;

std::string HeadingIDBuilder::make(std::string_view text) {
    std::string id;
    append(id, text);
    return id;
}

void HeadingIDBuilder::append(std::string& out, std::string_view text) {
    if (!isASCII(text)) {
        appendFromUnicode(out, text);
        return;
    }
    // In ASCII every character is its own cluster (CR LF is one, but neither part is kept either
    // way), the letters are the Alphabetic characters and the digits the numeric ones.
    for (const char c : text) {
        if (c == ' ' || c == '-') {
            out.push_back('-');
        } else if (isASCIILetterOrDigit(c)) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
}

void HeadingIDBuilder::appendFromUnicode(std::string& out, std::string_view text) {
    icu::UnicodeString lower =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    lower.toLower(icu::Locale::getRoot());
    lower.findAndReplace(icu::UnicodeString(u' '), icu::UnicodeString(u'-'));

    if (!clusters_) {
        UErrorCode status = U_ZERO_ERROR;
        clusters_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) clusters_.reset();
    }

    icu::UnicodeString kept;
    if (clusters_) {
        clusters_->setText(lower);
        int32_t start = clusters_->first();
        for (int32_t end = clusters_->next(); end != icu::BreakIterator::DONE; start = end, end = clusters_->next()) {
            const bool isLoneHyphen = end - start == 1 && lower.charAt(start) == u'-';
            if (keepsCluster(lower.char32At(start), isLoneHyphen)) kept.append(lower, start, end - start);
        }
    } else {
        // Without break data every code point stands alone; better than no id at all.
        for (int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1)) {
            const UChar32 c = lower.char32At(i);
            if (keepsCluster(c, c == u'-')) kept.append(c);
        }
    }

    kept.toUTF8String(out);
}

}  // namespace inkwarden
