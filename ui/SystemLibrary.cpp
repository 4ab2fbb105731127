#include "ui/SystemLibrary.h"

#include <string>

namespace ui {

HMODULE LoadSystemLibrary(const wchar_t* name) {
    if (name == nullptr) return nullptr;
    if (HMODULE loaded = ::GetModuleHandleW(name)) return loaded;
    HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr) return module;
    // Systems without the search-flag update refuse the flag; name the folder instead.
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring path(folder, length);
    path += L'\\';
    path += name;
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace ui
