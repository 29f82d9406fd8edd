#pragma once

// The processes of a program under test, read from /proc: the web and network processes a reader
// starts outlive it by a moment, and may write to its home meanwhile.

#include <sys/types.h>

#include <set>

namespace inkwarden::test {

// root and every process descending from it.
std::set<pid_t> processTree(pid_t root);

// Whether pid is a process that has not ended: one gone or a zombie has.
bool processRuns(pid_t pid);

}  // namespace inkwarden::test
