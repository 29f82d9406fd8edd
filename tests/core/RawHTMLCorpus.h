#pragma once

#include <string>
#include <vector>

namespace inkwarden {

// The text of every HTML block and inline HTML node in the shared corpus's all.md, parsed with
// cmark-gfm as the renderer parses it; loaded once.
const std::vector<std::string>& rawHTMLOfCorpus();

}  // namespace inkwarden
