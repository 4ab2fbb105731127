// The shell's folder dialog with an edit box, modal over its owner.
#pragma once

#include <windows.h>

#include <string>

namespace folderdialog {

// The file-system folder the user chose, opened at initialFolder; empty when the
// dialog was cancelled or the choice is no file-system folder.
std::wstring pickFolder(HWND owner, const std::wstring& title, const std::wstring& initialFolder);

// What pickFolder runs: the shell's dialog unless a test put a picker of its own here to
// answer without a dialog; null puts the shell's dialog back.
using Picker = std::wstring (*)(HWND owner, const std::wstring& title, const std::wstring& initialFolder);
void overridePicker(Picker picker);

}  // namespace folderdialog
