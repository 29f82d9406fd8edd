#pragma once

#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace inkwarden::test {

// Sets LC_NUMERIC to German for the lifetime of the object, so that numbers written through the
// locale come out as "0,1" and tests can show that text meant for machines and logs does not.
// The locale is compiled at build time into INKWARDEN_TEST_LOCALES (tests/CMakeLists.txt), since
// build machines rarely have it generated.
class GermanNumbers {
public:
    GermanNumbers() {
        setenv("LOCPATH", INKWARDEN_TEST_LOCALES, 1);
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            throw std::runtime_error("no de_DE.UTF-8 locale in " INKWARDEN_TEST_LOCALES);
        }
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
