// A fresh folder that only administrators and the system can change, for a program that
// runs elevated: the user's own unelevated processes can neither replace the program nor
// plant a library beside it that it would load. The folder is new (never one that existed
// before), owned by the Administrators group, and its access list is explicit and not
// inherited: SYSTEM and Administrators full control, users read and run. The folder and
// the files put into it go with the object.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace utility {
namespace ufile {

class AdminFolder {
public:
    AdminFolder() = default;
    ~AdminFolder() { remove(); }
    AdminFolder(const AdminFolder&) = delete;
    AdminFolder& operator=(const AdminFolder&) = delete;

    // The access list every such folder gets, in the system's text form.
    static const wchar_t* accessText();
    // The machine-wide application-data folder ("C:\ProgramData"): users may add folders
    // there but not rename or delete another's.
    static std::wstring defaultParent();

    // Creates a new folder with a name of its own below parent. False (logged, last error
    // set) when none could be made.
    [[nodiscard]] bool create(const std::wstring& parent);
    // The folder, ending with "\"; empty before create.
    const std::wstring& path() const { return path_; }
    // Copies the file at source into the folder under name; the copy's path, or empty
    // (logged, last error set) when it failed.
    [[nodiscard]] std::wstring copyIn(const std::wstring& source, const std::wstring& name);
    // Deletes the copies and the folder. What is still in use (a program that outlived
    // its wait) goes at the next restart.
    void remove();

private:
    std::wstring path_;
    std::vector<std::wstring> files_;
};

}  // namespace ufile
}  // namespace utility
