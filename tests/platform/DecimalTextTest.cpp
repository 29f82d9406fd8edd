#include "InkwardenApp/Platform/DecimalText.h"

#include "support/GermanNumbers.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace inkwarden {
namespace {

TEST(DecimalText, WritesAPointWhateverTheLocale) {
    test::GermanNumbers german;
    char throughTheLocale[16];
    std::snprintf(throughTheLocale, sizeof throughTheLocale, "%.1f", 5.1);
    ASSERT_STREQ(throughTheLocale, "5,1") << "the German locale is not in effect";

    EXPECT_EQ(decimalText(5.1, 1), "5.1");
    EXPECT_EQ(decimalText(0.1, 6), "0.100000");
    EXPECT_EQ(decimalText(123.4567, 3), "123.457");
    EXPECT_EQ(decimalText(-2, 0), "-2");
    EXPECT_EQ(decimalText(1e20, 1), "100000000000000000000.0");
}

}  // namespace
}  // namespace inkwarden
