// Process-wide side of the window manager: start-up calls, skin file lookup, the
// colour table and the enlarge switch.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/OwnedHandle.h"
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

// An unpacking begun early; the start-up thread's, but for what the events hand over.
struct EarlyUnpack {
    utility::WorkerThread worker;
    HINSTANCE module = nullptr;
    UINT resourceId = 0;
    std::vector<std::wstring> asked;  // unchanged while the thread runs
    // Manual-reset events, set by the skin thread (unpacked, decoded) and by LoadSkinArchive
    // or DropFirstPictures (released). The pictures are the thread's until decoded is set.
    utility::OwnedHandle unpacked;
    utility::OwnedHandle released;
    utility::OwnedHandle decoded;
    std::atomic<bool> dropped{false};
    std::vector<std::pair<std::wstring, TImageInfo*>> pictures;
};

EarlyUnpack& earlyUnpack() {
    static EarlyUnpack early;
    return early;
}

utility::OwnedHandle makeEvent() { return utility::OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

// The pictures are made while the UI thread builds the main window: one it would have to
// wait longer for, it decodes itself.
constexpr DWORD kFirstPictureWaitMs = 500;

// On the skin thread, once LoadSkinArchive has taken the unpacked skin: decoded while
// Wine's desktop starts, the pictures took the processor from it and COM waited as much
// longer as the frame gained. As LoadImage decodes a skin file from the archive; a skin
// folder on disk is looked at when a picture is taken. The screen's scale is not asked
// here (under Wine the thread's first GDI call waits for the desktop as long as COM
// does): at another scale the window draws other variants, and the pictures go unused
// with the first frame.
void decodeFirstPictures(EarlyUnpack& early) {
    for (const std::wstring& name : early.asked) {
        std::wstring key = name;
        std::replace(key.begin(), key.end(), L'\\', L'/');
        const std::string* bytes = SkinArchive::Instance().Find(key);
        if (bytes == nullptr) continue;
        TImageInfo* image =
            CWindowManagerUI::DecodeImageBytes(reinterpret_cast<const BYTE*>(bytes->data()), bytes->size(), 0);
        if (image != nullptr) early.pictures.emplace_back(name, image);
    }
}

}  // namespace

void CWindowManagerUI::BeginSkinArchive(HINSTANCE module, UINT resourceId, std::vector<std::wstring> firstPictures) {
    EarlyUnpack& early = earlyUnpack();
    if (early.worker.hasThread()) return;
    DropFirstPictures();
    early.unpacked = makeEvent();
    early.released = makeEvent();
    early.decoded = makeEvent();
    if (!early.unpacked || !early.released || !early.decoded) return;
    early.asked = std::move(firstPictures);
    Runable* task = makeFunctionRunable([module, resourceId] {
        EarlyUnpack& shared = earlyUnpack();
        unpackSkinResource(module, resourceId);
        SetEvent(shared.unpacked.get());
        if (shared.asked.empty()) return;
        WaitForSingleObject(shared.released.get(), INFINITE);
        if (!shared.dropped.load()) decodeFirstPictures(shared);
        SetEvent(shared.decoded.get());
    });
    if (!early.worker.start(task)) {
        task->release();
        early.asked.clear();
        return;
    }
    early.module = module;
    early.resourceId = resourceId;
}

void CWindowManagerUI::LoadSkinArchive(UINT resourceId, const wchar_t* stringTableFile) {
    HINSTANCE module = GetResourceInstance();
    EarlyUnpack& early = earlyUnpack();
    const bool begun = early.worker.hasThread() && early.module == module && early.resourceId == resourceId;
    // Waited for however long it takes: a thread ended in the middle of unpacking could
    // leave the heap locked and the archive half written. The pictures that follow are
    // waited for where they are drawn.
    if (begun) {
        WaitForSingleObject(early.unpacked.get(), INFINITE);
        SetEvent(early.released.get());
        if (early.asked.empty()) (void)early.worker.stop(INFINITE);
    } else {
        // A different resource: the archive must not be written from two threads, and
        // pictures from another archive are not this skin's.
        DropFirstPictures();
        unpackSkinResource(module, resourceId);
    }
    LoadStringTable(stringTableFile);
}

void CWindowManagerUI::DropFirstPictures() {
    EarlyUnpack& early = earlyUnpack();
    early.dropped.store(true);
    if (early.released) SetEvent(early.released.get());
    if (early.worker.hasThread()) (void)early.worker.stop(INFINITE);
    for (auto& entry : early.pictures) FreeImageInfo(entry.second);
    early.pictures.clear();
    early.asked.clear();
    early.unpacked.reset();
    early.released.reset();
    early.decoded.reset();
    early.dropped.store(false);
}

TImageInfo* CWindowManagerUI::TakeFirstPicture(const wchar_t* name, DWORD mask) {
    EarlyUnpack& early = earlyUnpack();
    if (name == nullptr || IS_INTRESOURCE(name) || mask != 0 || !early.decoded ||
        std::find(early.asked.begin(), early.asked.end(), name) == early.asked.end()) {
        return nullptr;
    }
    if (WaitForSingleObject(early.decoded.get(), kFirstPictureWaitMs) != WAIT_OBJECT_0) return nullptr;
    auto found = std::find_if(early.pictures.begin(), early.pictures.end(),
                              [name](const std::pair<std::wstring, TImageInfo*>& entry) { return entry.first == name; });
    if (found == early.pictures.end()) return nullptr;
    TImageInfo* image = found->second;
    early.pictures.erase(found);
    // A skin folder on disk holds the file that LoadImage would read instead.
    const CWideString& folder = GetResourcePath();
    if (!folder.IsEmpty() && GetFileAttributesW(folder + name) != INVALID_FILE_ATTRIBUTES) {
        FreeImageInfo(image);
        return nullptr;
    }
    return image;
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
