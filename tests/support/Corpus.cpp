/*
 * Finds the documents tests read. Fixture documents sit in INKWARDEN_FIXTURE_DIR and are read
 * whole in path order. The whole corpus sits in INKWARDEN_CORPUS_DIR, and it counts as present
 * when its all.md opens. The OrExit helpers serve programs that cannot skip a test: on a missing
 * file they print the wholeCorpusMissing message and exit with status 1.
 */
#include "support/Corpus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace inkwarden::test {

namespace {

namespace fs = std::filesystem;

// Returns nothing when the file cannot be opened. Binary mode keeps the bytes exactly as stored.
std::optional<std::string> readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<std::string> fixtureDocuments() {
    std::vector<fs::path> paths;
    // Takes only .md files and leaves out LICENSES.md, which holds the licence notes.
    for (const auto& entry : fs::directory_iterator(INKWARDEN_FIXTURE_DIR "/documents")) {
        if (entry.path().extension() == ".md" && entry.path().filename() != "LICENSES.md")
            paths.push_back(entry.path());
    }
    // directory_iterator gives no fixed order, so the paths are sorted to keep the documents in
    // name order.
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> documents;
    // A file that cannot be read becomes an empty string, so the count of documents still matches
    // the count of files.
    for (const fs::path& path : paths) documents.push_back(readWhole(path).value_or(std::string()));
    return documents;
}

std::optional<fs::path> wholeCorpus() {
    const fs::path folder = INKWARDEN_CORPUS_DIR;
    std::ifstream allMarkdown(folder / "all.md");
    // Presence is judged by all.md alone; docs/ is not checked.
    if (!allMarkdown) return std::nullopt;
    // weakly_canonical resolves links and dot segments in the parts of the path that exist.
    return fs::weakly_canonical(folder);
}

std::string wholeCorpusMissing() {
    return "the whole corpus is not there: put it (all.md and docs/) in "
           + fs::weakly_canonical(INKWARDEN_CORPUS_DIR).string() + " to run this";
}

fs::path corpusPathOrExit(const fs::path& relative) {
    const fs::path path = fs::path(INKWARDEN_CORPUS_DIR) / relative;
    // Only a regular file counts; a directory or a missing path ends the program.
    if (fs::is_regular_file(path)) return path;
    std::fprintf(stderr, "%s\n", wholeCorpusMissing().c_str());
    std::exit(1);
}

std::string corpusFileOrExit(const fs::path& relative) {
    if (auto text = readWhole(fs::path(INKWARDEN_CORPUS_DIR) / relative)) return *text;
    std::fprintf(stderr, "%s\n", wholeCorpusMissing().c_str());
    std::exit(1);
}

}  // namespace inkwarden::test
