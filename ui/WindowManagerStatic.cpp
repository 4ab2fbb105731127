// Process-wide side of the window manager: start-up calls, skin file lookup, the
// colour table and the enlarge switch.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <new>

#include "platform/Runable.h"
#include "platform/UFile.h"
#include "platform/WorkerThread.h"
#include "ui/SharedResources.h"
#include "ui/SkinArchive.h"
#include "ui/StringTable.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

constexpr float kEnlargeFactor = 1.5f;

struct ColorTableKey {
    const wchar_t* key;
    const wchar_t* fallback;
};

constexpr ColorTableKey kColorTableKeys[] = {
    {L"mainToolbar", L"FF06061F"},      {L"mainContent", L"FF20203A"}, {L"mainToolbarPopup", L"FF1F1F39"},
    {L"toolbar", L"FF06061F"},          {L"content", L"FF20203A"},     {L"setupLeftBar", L"FF20203A"},
    {L"setupBottomBar", L"FF36364D"},
};

int readOsMajorVersion() {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    OSVERSIONINFOEXW extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended))) return static_cast<int>(extended.dwMajorVersion);
    OSVERSIONINFOW plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    if (GetVersionExW(&plain)) return static_cast<int>(plain.dwMajorVersion);
    return 0;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

bool isAbsolute(const wchar_t* name) { return name[0] != L'\0' && name[1] == L':'; }

// Whole file from disk; null when it cannot be opened, is empty or reads short.
BYTE* readDiskFile(const wchar_t* path, DWORD& size) {
    size = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    BYTE* bytes = nullptr;
    LARGE_INTEGER length{};
    if (GetFileSizeEx(file, &length) && length.QuadPart > 0 && length.QuadPart < 0x7FFFFFFF) {
        const DWORD want = static_cast<DWORD>(length.QuadPart);
        bytes = new (std::nothrow) BYTE[want];
        DWORD read = 0;
        if (bytes != nullptr && ReadFile(file, bytes, want, &read, nullptr) && read == want) {
            size = want;
        } else {
            delete[] bytes;
            bytes = nullptr;
        }
    }
    CloseHandle(file);
    return bytes;
}

}  // namespace

SharedResources& GetSharedResources() {
    static SharedResources* shared = new SharedResources();  // lives until exit
    return *shared;
}

void CWindowManagerUI::SetInstance(HINSTANCE instance) {
    SharedResources& shared = GetSharedResources();
    shared.instance = instance;
    shared.osMajorVersion = readOsMajorVersion();
    LoadColorTable();
}

void CWindowManagerUI::SetLanguage(const wchar_t* code, const wchar_t* fallback) {
    SharedResources& shared = GetSharedResources();
    shared.language = code != nullptr && code[0] != L'\0' ? code : (fallback != nullptr ? fallback : L"");
}

void CWindowManagerUI::SetResourcePath(const wchar_t* path) {
    SharedResources& shared = GetSharedResources();
    shared.resourcePath.Empty();
    if (path == nullptr || path[0] == L'\0') return;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path, &data);
    if (find == INVALID_HANDLE_VALUE) return;
    FindClose(find);
    shared.resourcePath = path;
    if (!shared.resourcePath.EndsWith(L"\\") && !shared.resourcePath.EndsWith(L"/")) shared.resourcePath += L'\\';
}

namespace {

void unpackSkinResource(HINSTANCE module, UINT resourceId) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"ZIPRES");
    HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const DWORD size = resource != nullptr ? SizeofResource(module, resource) : 0;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes != nullptr && size > 0) {
        // Whatever was unpacked before a damaged spot stays usable; a window whose
        // markup is missing reports that itself.
        (void)SkinArchive::Instance().LoadFromMemory(bytes, size);
    }
}

// An unpacking begun early; only the start-up thread touches this.
struct EarlyUnpack {
    utility::WorkerThread worker;
    HINSTANCE module = nullptr;
    UINT resourceId = 0;
};

EarlyUnpack& earlyUnpack() {
    static EarlyUnpack early;
    return early;
}

}  // namespace

void CWindowManagerUI::BeginSkinArchive(HINSTANCE module, UINT resourceId) {
    EarlyUnpack& early = earlyUnpack();
    if (early.worker.hasThread()) return;
    Runable* task = makeFunctionRunable([module, resourceId] { unpackSkinResource(module, resourceId); });
    if (!early.worker.start(task)) {
        task->release();
        return;
    }
    early.module = module;
    early.resourceId = resourceId;
}

void CWindowManagerUI::LoadSkinArchive(UINT resourceId, const wchar_t* stringTableFile) {
    HINSTANCE module = GetResourceInstance();
    EarlyUnpack& early = earlyUnpack();
    const bool begun = early.worker.hasThread() && early.module == module && early.resourceId == resourceId;
    // A different resource, or none begun: the archive must not be written from two threads.
    // Waited for however long it takes: a thread ended in the middle of unpacking could
    // leave the heap locked and the archive half written.
    if (early.worker.hasThread()) early.worker.stop(INFINITE);
    if (!begun) unpackSkinResource(module, resourceId);
    LoadStringTable(stringTableFile);
}

HINSTANCE CWindowManagerUI::GetInstance() { return GetSharedResources().instance; }

void CWindowManagerUI::SetResourceInstance(HINSTANCE instance) { GetSharedResources().resourceInstance = instance; }

HINSTANCE CWindowManagerUI::GetResourceInstance() {
    const SharedResources& shared = GetSharedResources();
    return shared.resourceInstance != nullptr ? shared.resourceInstance : shared.instance;
}

int CWindowManagerUI::GetOSMajorVersion() { return GetSharedResources().osMajorVersion; }

const CWideString& CWindowManagerUI::GetLanguage() { return GetSharedResources().language; }

const CWideString& CWindowManagerUI::GetResourcePath() { return GetSharedResources().resourcePath; }

BYTE* CWindowManagerUI::LoadFileData(const wchar_t* name, DWORD& size) {
    size = 0;
    if (name == nullptr || name[0] == L'\0') return nullptr;
    const CWideString& resourcePath = GetResourcePath();
    const bool absolute = isAbsolute(name);
    if (absolute || !resourcePath.IsEmpty()) {
        const CWideString path = absolute ? CWideString(name) : resourcePath + name;
        if (BYTE* bytes = readDiskFile(path, size)) return bytes;
    }
    CWideString key(name);
    key.Replace(L"\\", L"/");
    const std::string* entry = SkinArchive::Instance().Find(key.ToStdString());
    if (entry == nullptr || entry->empty()) return nullptr;
    BYTE* copy = new (std::nothrow) BYTE[entry->size()];
    if (copy == nullptr) return nullptr;
    memcpy(copy, entry->data(), entry->size());
    size = static_cast<DWORD>(entry->size());
    return copy;
}

bool CWindowManagerUI::LoadFileData(const wchar_t* name, std::string& bytes) {
    DWORD size = 0;
    BYTE* data = LoadFileData(name, size);
    if (data == nullptr) {
        bytes.clear();
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(data), size);
    delete[] data;
    return true;
}

void CWindowManagerUI::LoadColorTable() {
    SharedResources& shared = GetSharedResources();
    const std::wstring folder = utility::ufile::getExeDir();
    if (folder.empty()) return;
    const std::wstring path = folder + L"colors.ini";
    if (!PathFileExistsW(path.c_str())) return;
    shared.colorTable.clear();
    for (const ColorTableKey& entry : kColorTableKeys) {
        wchar_t value[1024] = {};
        GetPrivateProfileStringW(L"setting", entry.key, L"", value, 1024, path.c_str());
        shared.colorTable.emplace_back(value[0] != L'\0' ? value : entry.fallback);
    }
}

DWORD CWindowManagerUI::GetColorTableEntry(int index) {
    const SharedResources& shared = GetSharedResources();
    if (index < 0 || static_cast<size_t>(index) >= shared.colorTable.size()) return 0;
    return ParseColor(shared.colorTable[static_cast<size_t>(index)]);
}

bool CWindowManagerUI::IsEnlargeMode() { return false; }

float CWindowManagerUI::GetEnlargeFactor() { return kEnlargeFactor; }

bool CWindowManagerUI::IsEnlargeAttribute(const wchar_t* attributeName) {
    return attributeName != nullptr && wcsstr(attributeName, L"Enlarge") != nullptr;
}

DWORD CWindowManagerUI::ParseColor(const wchar_t* text) {
    if (text == nullptr) return 0;
    while (*text != L'\0' && *text <= L' ') ++text;
    if (*text == L'#') ++text;
    return static_cast<DWORD>(wcstoul(text, nullptr, 16));
}

HPEN CWindowManagerUI::GetUpdateRectPen() { return GetSharedResources().updateRectPen; }

}  // namespace ui
