// The skin's 7z archive, unpacked as at start-up. Input: the archive's bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ui/SevenZipUnpacker.h"
#include "ui/SkinArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ui::SkinArchive archive;
    const int result = archive.LoadFromMemory(data, size);
    // Any result is either success or a code inside the error range.
    FUZZ_CHECK(result == ui::kUnpackOk || (result >= ui::kUnpackOtherError && result <= ui::kUnpackNotArchive));
    std::size_t total = 0;
    for (const auto& [path, bytes] : archive.Files()) {
        FUZZ_CHECK(!bytes.empty());
        // Find must return the very buffer held in Files, so pointers are compared.
        FUZZ_CHECK(archive.Find(path) == &bytes);
        total += bytes.size();
    }
    // The summed sizes must equal the archive's total whether or not the load succeeded.
    FUZZ_CHECK(total == archive.GetTotalBytes());
    return 0;
}
