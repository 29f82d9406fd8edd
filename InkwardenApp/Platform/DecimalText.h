#pragma once

#include <string>

namespace inkwarden {

// value in fixed-point notation with the given number of decimals and a "." as the decimal
// separator, whatever the process locale says. GTK sets the locale from the environment, where
// printf's "%.1f" writes "5,1" in German; log lines and files read by machines must not change
// with the reader's language.
std::string decimalText(double value, int decimals);

}  // namespace inkwarden
