// The skin's files, unpacked once from the executable's 7z resource and kept in
// memory for the life of the process.
#pragma once

#include <windows.h>

#include <cstddef>
#include <map>
#include <string>

namespace ui {

class SkinArchive {
public:
    // The process-wide archive that LoadSkinArchive fills.
    static SkinArchive& Instance();

    // Unpacks a 7z archive into the table; files unpacked before an error stay.
    // Returns 0 or the unpacker's code (SevenZipUnpacker.h).
    int LoadFromMemory(const void* data, size_t size);

    // Exact, case-sensitive lookup of a path as stored in the archive ("/" between folders).
    const std::string* Find(const std::wstring& path) const;
    size_t GetFileCount() const { return files_.size(); }
    size_t GetTotalBytes() const;
    void Clear() { files_.clear(); }
    const std::map<std::wstring, std::string>& Files() const { return files_; }

private:
    std::map<std::wstring, std::string> files_;
};

}  // namespace ui
