#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace inkwarden::test {

// Real documents for tests and benchmarks. A few ship with the tests (tests/fixtures/documents,
// licences noted there), so every test runs in a clone with nothing beside it; the whole corpus
// (about 3 MB: all.md and docs/) lives outside the repository in ../shared/corpus.

// The documents under tests/fixtures/documents, each as its whole text, in name order.
std::vector<std::string> fixtureDocuments();

// The whole corpus's folder when it is there (its all.md readable), nothing otherwise.
std::optional<std::filesystem::path> wholeCorpus();

// Why a test that wants the whole corpus was skipped: names the folder to put it in.
std::string wholeCorpusMissing();

// The text of a file of the whole corpus (relative to its folder) for a benchmark or tool; when
// it is not there, says in one line on standard error where to put the corpus and ends the
// program with status 1.
std::string corpusFileOrExit(const std::filesystem::path& relative);

// The path of a file of the whole corpus, ending the program as corpusFileOrExit does when the
// file is not there.
std::filesystem::path corpusPathOrExit(const std::filesystem::path& relative);

}  // namespace inkwarden::test
