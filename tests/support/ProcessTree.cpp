/*
 * Reads /proc to find a process and every process descending from it, and whether a process has
 * ended. Each process's stat file gives its state and parent pid. processTree takes the parent map
 * of all processes and grows a set from the root until a pass adds nothing.
 */
#include "support/ProcessTree.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace inkwarden::test {

namespace {

struct ProcessState {
    char state = 0;
    pid_t parent = 0;
};

std::optional<ProcessState> stateOf(const std::filesystem::path& process) {
    std::ifstream in(process / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name sits in parentheses and may hold ')', so the last ')' marks the end of the
    // name.
    const std::size_t close = stat.rfind(')');  // the command name may hold blanks and parentheses
    if (close == std::string::npos) return std::nullopt;
    ProcessState result;
    int parent = 0;
    // After the name come the one-letter state and then the parent pid.
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &result.state, &parent) != 2) return std::nullopt;
    result.parent = static_cast<pid_t>(parent);
    return result;
}

// The parent of every process.
std::map<pid_t, pid_t> processParents() {
    std::map<pid_t, pid_t> result;
    std::error_code error;
    // The error code turns a failure to read /proc into an empty map instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only directories named by digits alone are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (const std::optional<ProcessState> state = stateOf(entry.path())) {
            result[static_cast<pid_t>(std::stoi(name))] = state->parent;
        }
    }
    return result;
}

}  // namespace

std::set<pid_t> processTree(pid_t root) {
    const std::map<pid_t, pid_t> parent = processParents();
    std::set<pid_t> tree{root};
    // Example with root 10: child 20 is added in the first pass; grandchild 15 is listed before
    // 20, so it is only added in the second pass; the third pass adds nothing and ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, ppid] : parent) {
            if (tree.count(ppid) && tree.insert(pid).second) grew = true;
        }
    }
    return tree;
}

bool processRuns(pid_t pid) {
    const std::optional<ProcessState> state = stateOf("/proc/" + std::to_string(pid));
    // Z is a zombie and X a dead process; a stat file that cannot be read counts as ended too.
    return state && state->state != 'Z' && state->state != 'X';
}

}  // namespace inkwarden::test
