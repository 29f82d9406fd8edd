#pragma once

#include <string>
#include <vector>

namespace inkwarden::test {

// The text of every HTML block and inline HTML node of markdown, parsed with cmark-gfm as the
// renderer parses it.
std::vector<std::string> rawHTMLOf(const std::string& markdown);

}  // namespace inkwarden::test
