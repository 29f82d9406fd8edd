#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace inkwarden::test {

// The files of the corpus that the fuzz target name grew and the repository keeps
// (fuzz/corpus/name), in a stable order, for tests that replay them through the target's checks.
inline std::vector<std::filesystem::path> fuzzCorpus(const std::string& name) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(INKWARDEN_SOURCE_DIR) / "fuzz" / "corpus" / name)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace inkwarden::test
