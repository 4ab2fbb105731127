// The ".resume" record beside a partly downloaded file, in a folder any local user can
// write. Input: 8 bytes of the file's current size, then the record's text (at most the
// 4096 bytes the reader takes).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "net/ResumeRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    long long fileSize = 0;
    std::memcpy(&fileSize, data, 8);
    const std::string text(reinterpret_cast<const char*>(data + 8), size - 8);
    if (text.size() > 4096) return 0;

    utility::ResumeRecord record;
    const bool named = utility::ResumeRecord::parse(text, record);
    FUZZ_CHECK(named == (record.size > 0));
    // A download continues only inside the bytes the file holds and the record names.
    const std::int64_t offset = record.continueAt(fileSize);
    FUZZ_CHECK(offset >= 0);
    if (offset > 0) FUZZ_CHECK(named && offset == fileSize && offset <= record.size);
    if (!named) FUZZ_CHECK(offset == 0);
    return 0;
}
