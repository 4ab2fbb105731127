// Fixture files of the resource tests, made by the build (fixtures/ scripts).
#pragma once

#include <map>
#include <string>

namespace ui_test {

// Absolute path of a fixture, e.g. fixture(L"images/alpha.png").
std::wstring fixture(const std::wstring& relative);
std::string readFixture(const std::wstring& relative);

// Every non-empty file under fixtures/tree, keyed by its "/"-separated relative path.
std::map<std::wstring, std::string> fixtureTree();

// The folder holding the running test program, with a trailing "\".
std::wstring programFolder();

// Resets the process-wide resource state the tests touch.
void resetSharedResourceState();

}  // namespace ui_test
