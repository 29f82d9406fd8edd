#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace inkwarden {

// Where a link in a document leads, decided before anything opens, from the link as the document
// wrote it. Local links resolve as documentation sites and GitHub resolve them, so that a set of
// documents reads as one.
struct LinkTarget {
    enum class Kind {
        place,         // a place in the same document: fragment
        document,      // a Markdown document: path, and fragment when the link names one
        openInApp,     // a local image, PDF or plain-text file, for its default application: path
        showInFolder,  // any other local file, or a folder without a README: path, for the file manager
        missing,       // a local file that is not there: path, as the link resolved
        external,      // a web address or a mail message, for the system: url
        nowhere,       // any other scheme, or nothing a link can lead to
    };

    Kind kind = Kind::nowhere;
    std::filesystem::path path;
    std::string fragment;  // percent-decoded, without the "#"
    std::string url;

    bool operator==(const LinkTarget&) const = default;
};

// What a link written as href in the document at document leads to. A relative path, percent-
// decoded, is tried against the document's folder: as written, then with ".md" added when it has
// no extension, then, when it names a folder, that folder's README.md and index.md. A path that
// starts with "/" is taken from linkRoot(document). A query is dropped; "#fragment" alone is a
// place in the document itself.
LinkTarget resolveLink(std::string_view href, const std::filesystem::path& document);

// Where a link's leading "/" starts: the nearest folder at or above the document's that holds a
// ".git" (the root of its repository), else the document's own folder.
std::filesystem::path linkRoot(const std::filesystem::path& document);

// How a local file that is not a Markdown document leaves the reader: images, PDF and plain text
// open in their default application; anything else, and anything that could run (an executable, a
// script, a desktop entry), is only shown in the file manager.
LinkTarget::Kind localFileKind(const std::filesystem::path& file);

}  // namespace inkwarden
