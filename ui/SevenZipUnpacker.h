// Unpacks a whole 7z archive held in memory and hands every non-empty file to a
// consumer, in archive order, as soon as its last byte is decoded.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

namespace ui {

// Result codes of UnpackSevenZip.
enum SevenZipResult : int {
    kUnpackOk = 0,
    kUnpackOtherError = 1000,
    kUnpackDataError = 1001,
    kUnpackMemoryError = 1002,
    kUnpackUnsupported = 1003,
    kUnpackParamError = 1004,
    kUnpackCrcError = 1005,
    kUnpackInputEnd = 1006,
    kUnpackOutputEnd = 1007,
    kUnpackReadError = 1008,
    kUnpackWriteError = 1009,
    kUnpackProgressError = 1010,
    kUnpackFailure = 1011,
    kUnpackThreadError = 1012,
    kUnpackArchiveError = 1013,
    kUnpackNotArchive = 1014,
};

// path: the file's path inside the archive as stored there ("/" between folders).
using SevenZipFileConsumer = std::function<void(const wchar_t* path, const BYTE* data, size_t size)>;

// Decodes folder by folder; files completed before an error have already reached
// the consumer. Returns kUnpackOk or one of the codes above.
[[nodiscard]] int UnpackSevenZip(const void* data, size_t size, const SevenZipFileConsumer& consumer);

// Maps an LZMA SDK result (SZ_OK, SZ_ERROR_*) to the codes above.
int TranslateSevenZipError(int sdkResult);

}  // namespace ui
