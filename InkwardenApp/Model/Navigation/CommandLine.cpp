/*
 * Turns the program's arguments into a request and decides which of them name openable documents.
 * parseCommandLine sorts options from paths; commandLineProblem resolves one argument through
 * resolvedArgument and checks it; forwardedArguments reports each rejected path or unknown option
 * on a stream and passes the rest on as absolute paths, while commandLineDocuments filters the
 * same way without a word. Both filters re-resolve each accepted argument, so problem check and
 * result always agree on the path.
 */
#include "InkwardenApp/Model/Navigation/CommandLine.h"

#include "InkwardenApp/BuildSettings.h"
#include "InkwardenApp/Model/Files/DocumentIdentity.h"
#include "InkwardenApp/Model/Navigation/NavigationState.h"
#include "InkwardenApp/Platform/DisplayText.h"
#include "InkwardenApp/Platform/GLibPtr.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <system_error>

namespace inkwarden {

namespace {

// Launchers pass files as file: URIs (the .desktop file's %U); anything else is a path, even
// when it looks like another scheme: "meeting:notes.md" is a file in the working directory.
bool isURI(const std::string& argument) { return g_ascii_strncasecmp(argument.c_str(), "file:", 5) == 0; }

std::filesystem::path resolvedArgument(const std::string& argument, const std::filesystem::path& workingDirectory) {
    if (isURI(argument)) {
        // When GLib cannot turn the URI into a local filename the empty path comes back, which
        // commandLineProblem reports as "Not a local file".
        const GLibPtr<char> filename(g_filename_from_uri(argument.c_str(), nullptr, nullptr));
        if (!filename) return {};
        return normalizedDocumentPath(filename.get());
    }
    std::filesystem::path path(argument);
    // For example "notes.md" under working directory /home/a becomes /home/a/notes.md before
    // normalising.
    if (path.is_relative()) path = workingDirectory / path;
    return normalizedDocumentPath(path);
}

// "https://example.org/a.md": no file of that name, and most likely not meant as one.
bool looksLikeWebAddress(const std::string& argument) {
    // Both a scheme and "://" are needed: "meeting:notes.md" has a scheme but no "://", so a
    // missing one is "No such file".
    return g_uri_peek_scheme(argument.c_str()) != nullptr && argument.find("://") != std::string::npos;
}

// A lone "-" has size 1 and so counts as a path.
bool isOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

}  // namespace

CommandLineRequest parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLineRequest request;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // After "--" even "--help" lands in paths.
        if (optionsEnded || !isOption(argument)) {
            request.paths.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Only the first of the help, version and service options sets kind: "--version
            // --help" gives version.
            if (request.kind == CommandLineRequest::Kind::open) request.kind = CommandLineRequest::Kind::help;
        } else if (argument == "--version") {
            if (request.kind == CommandLineRequest::Kind::open) request.kind = CommandLineRequest::Kind::version;
        } else if (argument == "--gapplication-service") {
            if (request.kind == CommandLineRequest::Kind::open) request.kind = CommandLineRequest::Kind::service;
        } else {
            // Parsing goes on after an unknown option such as "-x".
            request.unknownOptions.push_back(argument);
        }
    }
    return request;
}

std::string commandLineUsage() {
    return "Usage: inkwarden [FILE…]\n"
           "\n"
           "Opens each Markdown or plain-text FILE in the Inkwarden reader; the last one is shown.\n"
           "A reader that is already running receives the files instead of a second window.\n"
           "\n"
           "Options:\n"
           "  -h, --help     Show this help and exit\n"
           "  --version      Show the version and exit\n";
}

std::string commandLineVersion() { return "Inkwarden " + std::string(buildSettings::version) + "\n"; }

std::string commandLineProblem(const std::string& argument, const std::filesystem::path& workingDirectory) {
    if (argument.empty()) return "No such file";
    const std::filesystem::path path = resolvedArgument(argument, workingDirectory);
    if (path.empty()) return "Not a local file";
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // The error_code overload keeps a failed status from throwing; an unreadable status reads as
    // nonexistent here.
    if (!std::filesystem::exists(status)) return looksLikeWebAddress(argument) ? "Not a local file" : "No such file";
    if (std::filesystem::is_directory(status)) return "Is a directory";
    if (!std::filesystem::is_regular_file(status)) return "Not a regular file";
    if (!hasMarkdownExtension(path)) return "Not a Markdown file";
    // The reason comes from errno, for example "Permission denied" for a file without read
    // permission.
    if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return "";
}

std::vector<std::filesystem::path> commandLineDocuments(const std::vector<std::string>& arguments,
                                                        const std::filesystem::path& workingDirectory) {
    std::vector<std::filesystem::path> documents;
    for (const std::string& argument : arguments) {
        // An empty problem means the argument is openable, so it is resolved again to keep it.
        if (commandLineProblem(argument, workingDirectory).empty()) {
            documents.push_back(resolvedArgument(argument, workingDirectory));
        }
    }
    return documents;
}

std::vector<std::string> forwardedArguments(const CommandLineRequest& request,
                                            const std::filesystem::path& workingDirectory, std::ostream& errors) {
    for (const std::string& option : request.unknownOptions) {
        errors << "inkwarden: " << terminalText(option) << ": Unknown option, skipped\n";
    }
    std::vector<std::string> forwarded;
    for (const std::string& path : request.paths) {
        const std::string problem = commandLineProblem(path, workingDirectory);
        if (!problem.empty()) {
            errors << "inkwarden: " << terminalText(path) << ": " << problem << "\n";
            continue;
        }
        // The resolved path is absolute and so starts with "/", never "-".
        forwarded.push_back(resolvedArgument(path, workingDirectory).string());
    }
    return forwarded;
}

}  // namespace inkwarden
