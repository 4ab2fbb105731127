// Stand-in for the emulator's full installer. Accepts the installer's command line
// ("-silence -downloader -openid=ID -path="FOLDER""), records it, installs into FOLDER
// ("qmplayer.exe" and "dazadavav.exe" written from the program stand-in it carries, and
// a "data" folder), then stays alive for run_ms and exits with exit_code (control file
// in FOLDER, or the environment). Its journal line goes to FOLDER as well: the installer
// runs it from a temporary folder that is gone afterwards.
#include <windows.h>

#include <string>

#include "StandinCommon.h"

namespace {

constexpr int kProgramResource = 101;

// The value of -path=, quoted or bare.
std::wstring pathArgument(const std::wstring& args) {
    const std::size_t at = args.find(L"-path=");
    if (at == std::wstring::npos) return {};
    std::size_t begin = at + 6;
    if (begin < args.size() && args[begin] == L'"') {
        ++begin;
        const std::size_t end = args.find(L'"', begin);
        return args.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
    }
    const std::size_t end = args.find(L' ', begin);
    return args.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
}

bool writeProgram(const std::wstring& target) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kProgramResource), reinterpret_cast<LPCWSTR>(RT_RCDATA));
    if (!found) return false;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(nullptr, found);
    if (!bytes) return false;
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
    CloseHandle(file);
    return ok;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const std::wstring args = standin::argumentText();
    std::wstring folder = pathArgument(args);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    if (!folder.empty()) {
        // Create every level of the folder.
        for (std::size_t i = 0; i <= folder.size(); ++i) {
            if (i == folder.size() || folder[i] == L'\\' || folder[i] == L'/') {
                CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
            }
        }
        standin::setHomeFolder(folder + L"\\");
    }
    standin::appendJournal(args);
    if (!folder.empty()) {
        CreateDirectoryW((folder + L"\\data").c_str(), nullptr);
        writeProgram(folder + L"\\qmplayer.exe");
        writeProgram(folder + L"\\dazadavav.exe");
    }
    return standin::finish(0);
}
