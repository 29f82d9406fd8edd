#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace inkwarden {

// What a start of the program asks for, read from its arguments before the application runs.
struct CommandLineRequest {
    enum class Kind {
        open,     // open paths (none: just show the window)
        help,     // --help or -h: print usage and exit
        version,  // --version: print the version and exit
        service,  // --gapplication-service: started by the session bus to receive files
    };
    Kind kind = Kind::open;
    // Every argument that is not an option, in order; after "--" every argument is one.
    std::vector<std::string> paths;
    // Options the program does not know; they are skipped, each with one line on standard error.
    std::vector<std::string> unknownOptions;
    bool operator==(const CommandLineRequest&) const = default;
};

// Sorts arguments (the program name not included) into a request. The first of --help and
// --version decides over everything else; a lone "-" is a path.
CommandLineRequest parseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints, ending in a line feed.
std::string commandLineUsage();

// The text --version prints: "Inkwarden " and the version, ending in a line feed.
std::string commandLineVersion();

// Why argument names nothing the program can open ("No such file", "Is a directory", "Not a
// Markdown file", "Not a local file", "Permission denied"), or "" when it names a readable
// Markdown file. A file: URI names its file; anything else is a path ("meeting:notes.md" too),
// taken relative to workingDirectory when relative.
std::string commandLineProblem(const std::string& argument, const std::filesystem::path& workingDirectory);

// The documents that a command line names, in order: every argument that names a readable file
// whose extension is one of markdownExtensions (a path, relative to workingDirectory when it is
// relative, or a file: URI), standardised and with symbolic links resolved. Everything else, options included, is
// skipped without a word.
std::vector<std::filesystem::path> commandLineDocuments(const std::vector<std::string>& arguments,
                                                        const std::filesystem::path& workingDirectory);

// The arguments the application itself receives for request, its file paths made absolute
// against workingDirectory so that the running instance never reads one as an option. Every path
// that cannot be opened is left out with one line on errors ("inkwarden: notes.md: No such
// file"), and so is every unknown option; the lines name them as terminalText (DisplayText.h).
std::vector<std::string> forwardedArguments(const CommandLineRequest& request,
                                            const std::filesystem::path& workingDirectory, std::ostream& errors);

}  // namespace inkwarden
