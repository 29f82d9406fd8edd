#pragma once

#include "support/TemporaryDirectory.h"

#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace inkwarden::test {

// Sets LC_NUMERIC to German for the lifetime of the object, so that numbers written through the
// locale come out as "0,1" and tests can show that text meant for machines and logs does not.
// The locale is compiled once per process from the C library's sources (Debian's locales
// package, which scripts/bootstrap installs) into a temporary directory, since build machines
// rarely have it generated.
class GermanNumbers {
public:
    GermanNumbers() {
        static const TemporaryDirectory compiled;
        static const bool built = [] {
            const std::string command = "localedef -i de_DE -f UTF-8 '" + (compiled / "de_DE.UTF-8").string()
                                        + "' >/dev/null 2>&1";
            return std::system(command.c_str()) == 0;
        }();
        if (!built) throw std::runtime_error("localedef could not compile de_DE.UTF-8");
        setenv("LOCPATH", compiled.path().c_str(), 1);
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) throw std::runtime_error("cannot set de_DE.UTF-8");
    }
    ~GermanNumbers() {
        std::setlocale(LC_NUMERIC, previous_.c_str());
        unsetenv("LOCPATH");
    }
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;

private:
    std::string previous_;
};

}  // namespace inkwarden::test
