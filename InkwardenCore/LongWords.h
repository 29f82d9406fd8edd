#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace inkwarden::LongWords {

// WebKit, breaking a line inside a word, looks for the word's next break opportunity from the
// break onwards; a word with none is read to its end for every line, so a word of a megabyte kept
// the web process busy for 15 s and one of 10 MB for many minutes. A run of at least
// longWordBytes letters and digits is therefore written with an opportunity (<wbr>) every
// pieceBytes, inside a span whose class lets the engine break between any two of its letters: the
// lines still break where the run fills them, as they did without it, and no run is read further
// than one piece. Runs this long occur in no ordinary text.
inline constexpr std::size_t longWordBytes = 1024;
inline constexpr std::size_t pieceBytes = 512;
// The class of the span around a long run; the style sheet gives it word-break: break-all.
inline constexpr std::string_view spanClass = "long-word";

// Appends text to out escaped as appendEscapedHTML escapes it, each long run of letters and
// digits (line-break classes AL, HL and NU, between which Unicode allows no break) cut as above.
void appendEscapedText(std::string& out, std::string_view text);

}  // namespace inkwarden::LongWords
