/*
 * Finds and reads the files the resource tests use, all found under the UI_FIXTURE_DIR folder. It
 * walks that folder's tree/ subfolder into a map from path to bytes, finds the folder of the
 * running program, and puts the process-wide skin archive, string table, resource path and
 * language back to one known state.
 */
#include "ResourceFixtures.h"

#include <windows.h>

#include "support/FileBytes.h"
#include "ui/SkinArchive.h"
#include "ui/StringTable.h"
#include "ui/WindowManager.h"

namespace ui_test {

namespace {

// Recursive: relative starts empty and gains "name/" for each folder it enters, so a file two
// levels down is keyed like L"a/b/file.bin". Files that read as empty are left out.
void walk(const std::wstring& root, const std::wstring& relative, std::map<std::wstring, std::string>& out) {
    WIN32_FIND_DATAW data;
    // The "*" wildcard is joined straight onto root + relative, so root must already end in a
    // separator, as fixture(L"tree/") does.
    HANDLE find = FindFirstFileW((root + relative + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        // Skips the "." and ".." entries, which would otherwise send the walk back into the same
        // folder or up to its parent.
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            walk(root, relative + name + L"/", out);
        } else {
            std::string bytes = testing_support::readFile(root + relative + name);
            if (!bytes.empty()) out[relative + name] = std::move(bytes);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace

std::wstring fixture(const std::wstring& relative) {
    return testing_support::widen(UI_FIXTURE_DIR) + L"/" + relative;
}

std::string readFixture(const std::wstring& relative) { return testing_support::readFile(fixture(relative)); }

// Gives an empty map when tree/ cannot be opened, because walk then returns at once.
std::map<std::wstring, std::string> fixtureTree() {
    std::map<std::wstring, std::string> files;
    walk(fixture(L"tree/"), L"", files);
    return files;
}

std::wstring programFolder() {
    // The buffer is zero-filled, so if the call fails the path stays empty and the result is empty
    // too.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    // Keeps everything up to and including the last separator. With no separator, find_last_of
    // gives npos, npos + 1 wraps to 0, and the result is empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// Clears the archive and string table singletons, then resets the resource path and language, so
// each test starts from the same shared state.
void resetSharedResourceState() {
    ui::SkinArchive::Instance().Clear();
    ui::StringTable::Instance().Clear();
    ui::CWindowManagerUI::SetResourcePath(nullptr);
    ui::CWindowManagerUI::SetLanguage(L"zh_CN", L"zh_CN");
}

}  // namespace ui_test
