// The shell's folder dialog with an edit box, modal over its owner.
#pragma once

#include <windows.h>

#include <string>

namespace folderdialog {

// The file-system folder the user chose, opened at initialFolder; empty when the
// dialog was cancelled or the choice is no file-system folder.
std::wstring pickFolder(HWND owner, const std::wstring& title, const std::wstring& initialFolder);

}  // namespace folderdialog
