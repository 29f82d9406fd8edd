#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace inkwarden {

// The documents that a command line names, in order: every argument that names a readable file
// whose extension is one of markdownExtensions, taken relative to workingDirectory when it is
// relative, standardised and with symbolic links resolved. Everything else, options included, is
// skipped without a word.
std::vector<std::filesystem::path> commandLineDocuments(const std::vector<std::string>& arguments,
                                                        const std::filesystem::path& workingDirectory);

}  // namespace inkwarden
