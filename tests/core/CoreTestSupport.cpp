#include "CoreTestSupport.h"

#include <windows.h>

#include "platform/MainThreadDispatcher.h"
#include "support/FileBytes.h"

namespace core_test {

// For example, a folder "/b/st" and name "programs\\qmplayer.exe" give
// "Z:\\b\\st\\programs\\qmplayer.exe".
std::wstring standin(const std::wstring& name) {
    // The build folder is a Unix path; Wine shows the Unix root as drive Z:.
    std::wstring folder = testing_support::widen(VELMAROK_STANDINS_DIR);
    for (wchar_t& c : folder) {
        if (c == L'/') c = L'\\';
    }
    return L"Z:" + folder + L"\\" + name;
}

bool copyFile(const std::wstring& from, const std::wstring& to) {
    // Passing FALSE overwrites an existing target.
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

std::vector<std::wstring> journalLines(const std::wstring& journalPath) {
    const std::wstring text = testing_support::widen(testing_support::readFile(journalPath));
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    // A trailing CRLF adds no empty last line, and a last line without a CRLF is still kept.
    while (start < text.size()) {
        std::size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::wstring> fields(const std::wstring& line) {
    std::vector<std::wstring> out;
    std::size_t start = 0;
    // There is always at least one field: "a\t\tb" gives "a", "" and "b", and a trailing tab gives
    // a trailing empty field.
    for (;;) {
        const std::size_t tab = line.find(L'\t', start);
        out.push_back(line.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
        if (tab == std::wstring::npos) break;
        start = tab + 1;
    }
    return out;
}

void ensureDispatcher() { utility::MainThreadDispatcher::install(); }

bool pumpUntil(const std::function<bool()>& done, unsigned timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) break;
        // Unsigned subtraction keeps the elapsed time right across a tick-count wrap.
        if (GetTickCount() - start > timeoutMs) return false;
        // Sleeps at most 20 ms, or less when new input arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

std::vector<std::wstring> waitForJournal(const std::wstring& journalPath, std::size_t count, unsigned timeoutMs) {
    std::vector<std::wstring> lines;
    // Each poll rereads the whole file, so on a time-out the last read, which may have fewer than
    // count lines, is returned.
    pumpUntil([&] {
        lines = journalLines(journalPath);
        return lines.size() >= count;
    }, timeoutMs);
    return lines;
}

}  // namespace core_test
