/*
 * Wraps the shell's folder browser. pickFolder calls whatever function g_picker holds. By default
 * that is shellPickFolder, which fills a BROWSEINFOW, opens the modal dialog with a callback that
 * preselects initialFolder, and turns the chosen item list into a path. The list is freed through
 * the shell allocator when its holder goes out of scope. overridePicker replaces the pointer, and
 * null restores the shell dialog.
 */
#include "windows/FolderDialog.h"

#include <objbase.h>
#include <shlobj.h>

#include "platform/Log.h"

namespace folderdialog {

namespace {

// BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE.
constexpr UINT kDialogFlags = 0x51;

// The item list the dialog hands back belongs to the shell's allocator.
class ShellItemList {
public:
    explicit ShellItemList(PIDLIST_ABSOLUTE list) : list_(list) {}
    // A null list, as a cancelled dialog returns, needs no freeing; otherwise the list goes back
    // to the allocator SHGetMalloc hands out, which is then released.
    ~ShellItemList() {
        if (list_ == nullptr) return;
        IMalloc* allocator = nullptr;
        if (SUCCEEDED(::SHGetMalloc(&allocator)) && allocator != nullptr) {
            allocator->Free(list_);
            allocator->Release();
        }
    }
    // Copying is deleted so each item list is freed by exactly one holder.
    ShellItemList(const ShellItemList&) = delete;
    ShellItemList& operator=(const ShellItemList&) = delete;
    PIDLIST_ABSOLUTE get() const { return list_; }

private:
    PIDLIST_ABSOLUTE list_;
};

// Opens the dialog at the folder passed as data (a wide path).
int CALLBACK BrowseCallbackProc(HWND dialog, UINT message, LPARAM, LPARAM data) {
    // The preselection can only be sent once the dialog reports BFFM_INITIALIZED; wParam TRUE
    // makes data a path string rather than an item list.
    if (message == BFFM_INITIALIZED) ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

std::wstring shellPickFolder(HWND owner, const std::wstring& title, const std::wstring& initialFolder) {
    // Receives the display name from the dialog, then is reused as the output buffer for the full
    // path.
    wchar_t folder[MAX_PATH] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;
    info.pszDisplayName = folder;
    info.lpszTitle = title.c_str();
    info.ulFlags = kDialogFlags;
    info.lpfn = &BrowseCallbackProc;
    // The pointer stays valid for the whole call because initialFolder outlives the modal dialog.
    info.lParam = reinterpret_cast<LPARAM>(initialFolder.c_str());
    // From here every return frees the list through chosen's destructor.
    const ShellItemList chosen(::SHBrowseForFolderW(&info));
    if (chosen.get() == nullptr) return std::wstring();
    if (!::SHGetPathFromIDListW(chosen.get(), folder)) {
        common::writeLog("folderdialog::pickFolder", __LINE__, L"the choice is no file-system folder");
        return std::wstring();
    }
    return folder;
}

Picker g_picker = &shellPickFolder;

}  // namespace

std::wstring pickFolder(HWND owner, const std::wstring& title, const std::wstring& initialFolder) {
    return g_picker(owner, title, initialFolder);
}

// Passing null resets to the shell dialog, so g_picker never holds null.
void overridePicker(Picker picker) { g_picker = picker != nullptr ? picker : &shellPickFolder; }

}  // namespace folderdialog
