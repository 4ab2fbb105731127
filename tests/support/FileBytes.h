// Whole-file reads and writes for tests.
#pragma once

#include <string>

namespace testing_support {

std::string readFile(const std::wstring& path);
bool writeFile(const std::wstring& path, const std::string& bytes);
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

}  // namespace testing_support
