#pragma once

#include <gtest/gtest.h>

#include <string>

namespace inkwarden::test {

// Names each case of a parameterised table after its row's `name` field, so that ctest lists the
// case by that name and `ctest -R` selects it. GoogleTest refuses names that repeat or hold
// anything but letters, digits and underscores, so a badly named row stops the program at start.
struct CaseName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace inkwarden::test
