// The log of a platform test program, for checking the lines a failure leaves.
#pragma once

#include <string>

namespace testing_support {

// Opens the process log in a temp folder on first use; then writes out what is
// pending and returns the whole log as UTF-8.
std::string capturedLog();

}  // namespace testing_support
