#pragma once

#include <string>
#include <string_view>

namespace inkwarden {

// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUTF8(std::string_view bytes);

// A document file's bytes as UTF-8 text: the bytes themselves when they are valid UTF-8 (a leading
// byte-order mark removed), otherwise their ISO 8859-1 reading, where every byte is one character.
std::string decodeDocumentText(std::string bytes);

}  // namespace inkwarden
