// What the core tests share: the stand-in programs and their journals.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace core_test {

// Windows path of a file in the build's stand-in folder ("standin_installer.exe",
// "programs\\qmplayer.exe").
std::wstring standin(const std::wstring& name);

bool copyFile(const std::wstring& from, const std::wstring& to);

// The lines of a stand-in journal (UTF-8 decoded), empty when there is none.
std::vector<std::wstring> journalLines(const std::wstring& journalPath);

// Splits at tabs.
std::vector<std::wstring> fields(const std::wstring& line);

// The main-thread dispatcher on the test's thread (made once).
void ensureDispatcher();

// Pumps the thread's messages until done() holds or the time is up; false on time-out.
bool pumpUntil(const std::function<bool()>& done, unsigned timeoutMs);

// Waits (pumping messages) for a journal to hold at least count lines.
std::vector<std::wstring> waitForJournal(const std::wstring& journalPath, std::size_t count, unsigned timeoutMs);

}  // namespace core_test
