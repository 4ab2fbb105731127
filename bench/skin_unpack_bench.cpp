// Skin archive unpacking: UnpackSevenZip (the whole archive into memory, as at start-up)
// against the same LZMA SDK's own extraction in the same process (SzArEx_Extract over
// every file, names read too), so both sides share the library, the compiler, the
// emulation and the machine's moment. Rounds alternate which side runs first. Run by
// skin_unpack_bench.sh over each archive named on the command line.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/SevenZipUnpacker.h"

extern "C" {
#include "7z.h"
#include "7zCrc.h"
}

namespace {

// Converts the performance counter to milliseconds; the counter frequency is queried once, on the
// first call, by the static lambda.
double nowMs() {
    static LARGE_INTEGER freq = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

// Reads the whole file in 64 KiB chunks. An open failure returns an empty string, and so does an
// empty file; wmain reports either as "cannot read". A failed ReadFile part way ends the loop with
// what was read so far.
std::string readAll(const wchar_t* path) {
    std::string bytes;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// Size 0 yields nullptr rather than whatever malloc(0) gives, and free(nullptr) is harmless, so
// the pair is consistent.
void* heapAlloc(ISzAllocPtr, size_t size) { return size == 0 ? nullptr : malloc(size); }
void heapFree(ISzAllocPtr, void* address) { free(address); }
const ISzAlloc kHeapAlloc = {heapAlloc, heapFree};

// The library only ever sees &vt; Z7_CONTAINER_FROM_VTBL recovers the enclosing struct from it.
// pos may pass size after a seek past the end.
struct MemoryInStream {
    ISeekInStream vt;
    const Byte* data;
    size_t size;
    size_t pos;
};

SRes memoryRead(ISeekInStreamPtr pp, void* buf, size_t* size) {
    auto* p = Z7_CONTAINER_FROM_VTBL(pp, MemoryInStream, vt);
    // Clamps the read to what remains, and to zero when pos is past the end: size 100, pos 90,
    // request 64 gives n = 10, and pos 120 gives n = 0.
    const size_t n = std::min(*size, p->size - std::min(p->pos, p->size));
    if (n > 0) memcpy(buf, p->data + p->pos, n);
    p->pos += n;
    *size = n;
    return SZ_OK;
}

SRes memorySeek(ISeekInStreamPtr pp, Int64* pos, ESzSeek origin) {
    auto* p = Z7_CONTAINER_FROM_VTBL(pp, MemoryInStream, vt);
    // The base follows the origin: SZ_SEEK_END with *pos = -4 on a 100-byte archive lands at 96. A
    // negative result is refused, but a position past the end is accepted and later reads return 0
    // bytes.
    const Int64 base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? static_cast<Int64>(p->pos)
                                                                         : static_cast<Int64>(p->size);
    if (base + *pos < 0) return SZ_ERROR_PARAM;
    p->pos = static_cast<size_t>(base + *pos);
    *pos = static_cast<Int64>(p->pos);
    return SZ_OK;
}

// The library's own way to unpack every file into memory (its 7zMain sample's loop).
int libraryExtract(const std::string& archive, size_t& files, size_t& bytes) {
    MemoryInStream in{{memoryRead, memorySeek}, reinterpret_cast<const Byte*>(archive.data()), archive.size(), 0};
    CLookToRead2 look;
    // look buffers reads from in through the 64 KiB vector below, which must outlive db's use of
    // look.vt.
    LookToRead2_CreateVTable(&look, False);
    std::vector<Byte> lookBuffer(1 << 16);
    look.buf = lookBuffer.data();
    look.bufSize = lookBuffer.size();
    look.realStream = &in.vt;
    // Resets the look-ahead state after buf, bufSize and realStream are set, before SzArEx_Open
    // reads.
    LookToRead2_INIT(&look);
    CSzArEx db;
    SzArEx_Init(&db);
    SRes res = SzArEx_Open(&db, &look.vt, &kHeapAlloc, &kHeapAlloc);
    // 0xFFFFFFFF marks no block decoded yet; SzArEx_Extract keeps the decoded block in out across
    // calls, so files in the same solid block reuse it, and out is freed once after the loop.
    UInt32 block = 0xFFFFFFFF;
    Byte* out = nullptr;
    size_t outSize = 0;
    std::vector<UInt16> name;
    // Directories are skipped and not counted; the first failing call ends the loop and its code
    // is returned.
    for (UInt32 i = 0; res == SZ_OK && i < db.NumFiles; ++i) {
        if (SzArEx_IsDir(&db, i)) continue;
        size_t offset = 0, processed = 0;
        res = SzArEx_Extract(&db, &look.vt, i, &block, &out, &outSize, &offset, &processed, &kHeapAlloc, &kHeapAlloc);
        if (res != SZ_OK) break;
        // The first call, with nullptr, returns the length in UInt16 units; the second fills the
        // buffer. The names are read so this side does work comparable to an unpacker that hands
        // out names.
        name.resize(SzArEx_GetFileNameUtf16(&db, i, nullptr));
        SzArEx_GetFileNameUtf16(&db, i, name.data());
        ++files;
        bytes += processed;
    }
    ISzAlloc_Free(&kHeapAlloc, out);
    SzArEx_Free(&db, &kHeapAlloc);
    return res;
}

// Takes a copy and returns the element at size/2: with 15 samples, index 7, the eighth smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        wprintf(L"usage: bench_skin_unpack ARCHIVE.7z... (run through bench/skin_unpack_bench.sh)\n");
        return 0;
    }
    // The CRC table must exist before SzArEx_Open and the extraction check CRCs.
    CrcGenerateTable();
    const int runs = 15;
    for (int a = 1; a < argc; ++a) {
        const std::string archive = readAll(argv[a]);
        if (archive.empty()) {
            wprintf(L"%ls: cannot read\n", argv[a]);
            return 1;
        }
        std::vector<double> ours, library, ratios;
        size_t files = 0, bytes = 0, libFiles = 0, libBytes = 0;
        int result = 0, libResult = 0;
        // Counters are reset on every run, so the printed counts are those of the last round.
        auto runOurs = [&] {
            files = bytes = 0;
            const double start = nowMs();
            result = ui::UnpackSevenZip(archive.data(), archive.size(), [&](const wchar_t*, const BYTE*, size_t n) {
                ++files;
                bytes += n;
            });
            return nowMs() - start;
        };
        auto runLibrary = [&] {
            libFiles = libBytes = 0;
            const double start = nowMs();
            libResult = libraryExtract(archive, libFiles, libBytes);
            return nowMs() - start;
        };
        // runs + 1 rounds: round 0 is discarded, leaving exactly 15 samples per side.
        for (int r = 0; r <= runs; ++r) {
            double o = 0, l = 0;
            // Even rounds run UnpackSevenZip first and odd rounds the library first, so neither
            // side always gets the warmer caches.
            if (r % 2 == 0) {
                o = runOurs();
                l = runLibrary();
            } else {
                l = runLibrary();
                o = runOurs();
            }
            if (r == 0) continue;  // the first round warms the heap and caches
            ours.push_back(o);
            library.push_back(l);
            // Each round's ratio pairs two runs taken back to back; the printed ratio is the
            // median of these, not the ratio of the medians.
            ratios.push_back(o / l);
        }
        wprintf(L"%ls: %zu files, %zu bytes unpacked from %zu, result %d (library: %zu files, %zu bytes, result %d)\n",
                argv[a], files, bytes, archive.size(), result, libFiles, libBytes, libResult);
        wprintf(L"  UnpackSevenZip median %.2f ms, the library's in-process SzArEx_Extract median %.2f ms, "
                L"%d rounds, order alternating\n",
                median(ours), median(library), runs);
        wprintf(L"ours_ms=%.3f\nlibrary_ms=%.3f\nratio=%.3f\n", median(ours), median(library), median(ratios));
    }
    return 0;
}
