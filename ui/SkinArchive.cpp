/*
 * Fills a map from archive path to file bytes through the 7z unpacker's per-file callback, and
 * answers lookups, counts and byte totals from that map. Every caller of Instance shares the one
 * map. A file whose copy runs out of memory is left out, and the load reports that only when the
 * unpacker itself succeeded.
 */
#include "ui/SkinArchive.h"

#include <new>

#include "ui/SevenZipUnpacker.h"

namespace ui {

SkinArchive& SkinArchive::Instance() {
    static SkinArchive* archive = new SkinArchive();  // lives until exit; never torn down under running threads
    return *archive;
}

int SkinArchive::LoadFromMemory(const void* data, size_t size) {
    bool outOfMemory = false;
    const int result = UnpackSevenZip(data, size, [this, &outOfMemory](const wchar_t* path, const BYTE* bytes,
                                                                      size_t count) {
        try {
            // A path delivered twice keeps the later file's bytes, because assign replaces the
            // entry's contents.
            files_[path].assign(reinterpret_cast<const char*>(bytes), count);
        } catch (const std::bad_alloc&) {
            // Caught inside the callback, so the unpacker goes on with the next file; the failure
            // is reported after unpacking.
            outOfMemory = true;
        }
    });
    // An unpacker error takes precedence over a memory failure.
    if (result == kUnpackOk && outOfMemory) return kUnpackMemoryError;
    return result;
}

const std::string* SkinArchive::Find(const std::wstring& path) const {
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

size_t SkinArchive::GetTotalBytes() const {
    size_t total = 0;
    for (const auto& [name, bytes] : files_) total += bytes.size();
    return total;
}

}  // namespace ui
