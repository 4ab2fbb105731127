/*
 * Unpacks a 7z archive held in memory and hands each non-empty, named file's name and bytes to a
 * consumer callback. The bytes are read through a memory stream wrapped in the SDK's look-ahead
 * reader. After SzArEx_Open, each folder is streamed through a single copy, LZMA or LZMA2 coder
 * into FileSink, which cuts the output into files, checks file and folder CRCs, and calls the
 * consumer. Folders that streaming refuses before writing anything are decoded whole into one
 * buffer instead. The first failing folder stops the loop, and the SDK result is mapped to the
 * unpacker's own codes.
 */
#include "ui/SevenZipUnpacker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include "7z.h"
#include "7zCrc.h"
#include "7zTypes.h"
#include "Lzma2Dec.h"
#include "LzmaDec.h"
}

namespace ui {

namespace {

constexpr UInt32 kMethodCopy = 0;
constexpr UInt32 kMethodLzma2 = 0x21;
constexpr UInt32 kMethodLzma = 0x30101;
// Pack bytes are peeked 256 KiB at a time. Decoded output goes in 64 KiB chunks through a 64 KiB
// look buffer. At most 16 MiB is reserved up front for one file.
constexpr size_t kLookAhead = 1 << 18;
constexpr size_t kOutChunk = 1 << 16;
constexpr size_t kLookBuffer = 1 << 16;
constexpr UInt64 kMaxReserve = 16u << 20;

// The 7z reader is C built without unwind tables: nothing it calls back may throw.
void* heapAlloc(ISzAllocPtr, size_t size) noexcept { return size == 0 ? nullptr : malloc(size); }
void heapFree(ISzAllocPtr, void* address) noexcept { free(address); }
const ISzAlloc kHeapAlloc = {heapAlloc, heapFree};

// The SDK's CRC table is global. Building it once under call_once lets concurrent unpacks start
// safely before any CRC is computed.
void generateCrcTableOnce() {
    static std::once_flag once;
    std::call_once(once, [] { CrcGenerateTable(); });
}

// The archive bytes as a seekable stream.
struct MemoryInStream {
    ISeekInStream vt;
    const Byte* data;
    size_t size;
    UInt64 pos;
};

SRes memoryRead(ISeekInStreamPtr pp, void* buf, size_t* size) noexcept {
    // Recovers the enclosing MemoryInStream from the vtable pointer that the SDK passes back.
    auto* p = Z7_CONTAINER_FROM_VTBL(pp, MemoryInStream, vt);
    // A position past the end is possible after a seek. Reading at exactly the end returns 0 bytes
    // with SZ_OK.
    if (p->pos > p->size) {
        *size = 0;
        return SZ_ERROR_INPUT_EOF;
    }
    const size_t remain = p->size - static_cast<size_t>(p->pos);
    const size_t n = std::min(*size, remain);
    if (n > 0) memcpy(buf, p->data + p->pos, n);
    p->pos += n;
    *size = n;
    return SZ_OK;
}

SRes memorySeek(ISeekInStreamPtr pp, Int64* pos, ESzSeek origin) noexcept {
    auto* p = Z7_CONTAINER_FROM_VTBL(pp, MemoryInStream, vt);
    Int64 base = 0;
    switch (origin) {
        case SZ_SEEK_SET: base = 0; break;
        case SZ_SEEK_CUR: base = static_cast<Int64>(p->pos); break;
        case SZ_SEEK_END: base = static_cast<Int64>(p->size); break;
        default: return SZ_ERROR_PARAM;
    }
    // Seeking past the end is allowed and only fails on a later read. A negative target is
    // rejected, and the resulting position is reported back through *pos.
    const Int64 target = base + *pos;
    if (target < 0) return SZ_ERROR_PARAM;
    p->pos = static_cast<UInt64>(target);
    *pos = target;
    return SZ_OK;
}

// Receives the decoded bytes of one folder after another and cuts them into the
// archive's files. A file reaches the consumer once it is complete and its CRC (when
// the archive has one) matches.
class FileSink {
public:
    // Keeps references only: the archive database and the consumer must outlive the sink.
    FileSink(const CSzArEx& db, const SevenZipFileConsumer& consumer) : db_(db), consumer_(consumer) {}

    void beginFolder(UInt32 folder) {
        folder_ = folder;
        begun_ = true;
        // FolderToFile gives the half-open range of file indices to scan for this folder.
        next_ = db_.FolderToFile[folder];
        end_ = db_.FolderToFile[folder + 1];
        inFile_ = false;
        // Each folder's CRC starts fresh, since folders are checked separately in endFolder.
        folderCrc_ = CRC_INIT_VAL;
    }

    // Returns how many bytes were taken; fewer than offered means the sink failed
    // (error()) or the folder holds more bytes than its files.
    size_t write(const Byte* data, size_t size) {
        // Each pass copies whatever is smaller: the bytes still missing from the current file, or
        // the bytes still offered. With files of 3 and 5 bytes and a write of 6, the first file
        // completes and 3 bytes of the second wait for the next write.
        size_t taken = 0;
        while (taken < size && error_ == SZ_OK) {
            // When no file of the folder is left, the loop stops and the surplus bytes are not
            // taken.
            if (!inFile_ && !openNextFile()) break;
            const UInt64 need = SzArEx_GetFileSize(&db_, file_) - current_.size();
            const size_t n = static_cast<size_t>(std::min<UInt64>(need, size - taken));
            try {
                current_.append(reinterpret_cast<const char*>(data + taken), n);
            } catch (const std::bad_alloc&) {
                error_ = SZ_ERROR_MEM;
                break;
            }
            // The folder CRC covers every byte taken, across all the folder's files.
            folderCrc_ = CrcUpdate(folderCrc_, data + taken, n);
            taken += n;
            if (current_.size() == SzArEx_GetFileSize(&db_, file_)) finishFile();
        }
        return taken;
    }

    // After the folder's last byte: every file of it must be complete.
    SRes endFolder() {
        if (error_ != SZ_OK) return error_;
        // A file still half-filled means the folder ended early.
        if (inFile_) return SZ_ERROR_DATA;
        // The folder CRC is checked only when the archive stores one for this folder.
        if (SzBitWithVals_Check(&db_.db.FolderCRCs, folder_) &&
            CRC_GET_DIGEST(folderCrc_) != db_.db.FolderCRCs.Vals[folder_])
            return SZ_ERROR_CRC;
        return SZ_OK;
    }

    SRes error() const { return error_; }
    // Tells the fallback path whether this folder has already received bytes; whole decoding is
    // then no longer allowed.
    bool hasBegun(UInt32 folder) const { return begun_ && folder_ == folder; }

private:
    bool openNextFile() {
        while (next_ < end_) {
            const UInt32 i = next_++;
            // Directories and empty files are skipped, so they never reach the consumer. So are
            // files that FileToFolder assigns to another folder.
            if (SzArEx_IsDir(&db_, i) || SzArEx_GetFileSize(&db_, i) == 0) continue;
            if (db_.FileToFolder[i] != folder_) continue;
            file_ = i;
            inFile_ = true;
            current_.clear();
            // Sizes come from the archive's header; a damaged one may claim anything,
            // so only a plausible size is reserved up front.
            const UInt64 size = SzArEx_GetFileSize(&db_, i);
            try {
                current_.reserve(static_cast<size_t>(std::min<UInt64>(size, kMaxReserve)));
            } catch (const std::exception&) {
                // growing as the bytes arrive still works
            }
            return true;
        }
        return false;
    }

    void finishFile() {
        inFile_ = false;
        if (SzBitWithVals_Check(&db_.CRCs, file_) &&
            CrcCalc(current_.data(), current_.size()) != db_.CRCs.Vals[file_]) {
            error_ = SZ_ERROR_CRC;
            return;
        }
        // The reader reads names without checking that the archive has any.
        if (db_.FileNameOffsets == nullptr) {
            current_.clear();
            return;
        }
        // The buffer sized from the first call is cut at the first null. The UInt16 cast relies on
        // wchar_t being 16-bit.
        const size_t nameUnits = SzArEx_GetFileNameUtf16(&db_, file_, nullptr);
        std::wstring name(nameUnits, L'\0');
        SzArEx_GetFileNameUtf16(&db_, file_, reinterpret_cast<UInt16*>(&name[0]));
        name.resize(wcslen(name.c_str()));
        // The bytes are cleared right after the call, so the consumer must copy anything it keeps.
        consumer_(name.c_str(), reinterpret_cast<const BYTE*>(current_.data()), current_.size());
        current_.clear();
    }

    const CSzArEx& db_;
    const SevenZipFileConsumer& consumer_;
    UInt32 folder_ = 0;
    bool begun_ = false;
    UInt32 next_ = 0;
    UInt32 end_ = 0;
    UInt32 file_ = 0;
    bool inFile_ = false;
    std::string current_;
    // Running CRC of the current folder, finalised with CRC_GET_DIGEST.
    UInt32 folderCrc_ = CRC_INIT_VAL;
    SRes error_ = SZ_OK;
};

// Expands the LZMA2 dictionary property byte. 40 means the maximum, and anything above 40 gives 0.
// Otherwise the size is 2 or 3 shifted left by prop/2+11: prop 0 gives 4096, prop 1 gives 6144,
// and prop 18 gives 2 MiB.
UInt32 lzma2DictionarySize(Byte prop) {
    if (prop > 40) return 0;
    if (prop == 40) return 0xFFFFFFFF;
    return (2u | (prop & 1u)) << (prop / 2 + 11);
}

// The decoder's window is no larger than the folder: a small folder never costs a
// full-size dictionary.
SRes allocateWindow(CLzmaDec& decoder, UInt32 dictSize, UInt64 unpackSize, Byte*& window) {
    // The window is at least 4096 bytes but capped at the folder's unpack size, and never 0. A 64
    // MiB dictionary over a 10000-byte folder therefore gets a 10000-byte window.
    UInt64 want = std::max<UInt64>(dictSize, 1u << 12);
    if (want > unpackSize) want = unpackSize;
    if (want == 0) want = 1;
    // On 32-bit builds a size above SIZE_MAX cannot be allocated, so it fails as a memory error.
    if (want > static_cast<UInt64>(SIZE_MAX)) return SZ_ERROR_MEM;
    window = static_cast<Byte*>(malloc(static_cast<size_t>(want)));
    if (window == nullptr) return SZ_ERROR_MEM;
    // The decoder writes into this caller-owned window. Each stream's destructor clears dic and
    // frees the window itself.
    decoder.dic = window;
    decoder.dicBufSize = static_cast<SizeT>(want);
    return SZ_OK;
}

class LzmaStream {
public:
    virtual ~LzmaStream() = default;
    virtual SRes decode(Byte* out, SizeT* outLen, const Byte* in, SizeT* inLen, ELzmaFinishMode mode,
                        ELzmaStatus* status) = 0;
    // Tells the decode loop whether the stream must end with an end marker, or may stop once the
    // unpack size is reached.
    virtual bool needsEndMark() const = 0;
};

class Lzma2Stream : public LzmaStream {
public:
    ~Lzma2Stream() override {
        dec_.decoder.dic = nullptr;
        Lzma2Dec_FreeProbs(&dec_, &kHeapAlloc);
        free(window_);
    }
    SRes init(const Byte* props, unsigned propsSize, UInt64 unpackSize) {
        if (propsSize != 1) return SZ_ERROR_UNSUPPORTED;
        // LZMA2 properties are a single byte; values above 40 are refused as unsupported, which
        // still allows the whole-folder fallback.
        if (props[0] > 40) return SZ_ERROR_UNSUPPORTED;
        RINOK(Lzma2Dec_AllocateProbs(&dec_, props[0], &kHeapAlloc))
        RINOK(allocateWindow(dec_.decoder, lzma2DictionarySize(props[0]), unpackSize, window_))
        Lzma2Dec_Init(&dec_);
        return SZ_OK;
    }
    SRes decode(Byte* out, SizeT* outLen, const Byte* in, SizeT* inLen, ELzmaFinishMode mode,
                ELzmaStatus* status) override {
        return Lzma2Dec_DecodeToBuf(&dec_, out, outLen, in, inLen, mode, status);
    }
    bool needsEndMark() const override { return true; }

private:
    // The lambda runs the SDK's CONSTRUCT macro so the member starts in the state FreeProbs
    // expects.
    CLzma2Dec dec_ = [] { CLzma2Dec d; Lzma2Dec_CONSTRUCT(&d) return d; }();
    Byte* window_ = nullptr;
};

class LzmaOneStream : public LzmaStream {
public:
    ~LzmaOneStream() override {
        dec_.dic = nullptr;
        LzmaDec_FreeProbs(&dec_, &kHeapAlloc);
        free(window_);
    }
    SRes init(const Byte* props, unsigned propsSize, UInt64 unpackSize) {
        // LZMA properties are five bytes; bytes 1 to 4 hold the little-endian dictionary size.
        if (propsSize != LZMA_PROPS_SIZE) return SZ_ERROR_UNSUPPORTED;
        RINOK(LzmaDec_AllocateProbs(&dec_, props, propsSize, &kHeapAlloc))
        const UInt32 dict = static_cast<UInt32>(props[1]) | (static_cast<UInt32>(props[2]) << 8) |
                            (static_cast<UInt32>(props[3]) << 16) | (static_cast<UInt32>(props[4]) << 24);
        RINOK(allocateWindow(dec_, dict, unpackSize, window_))
        LzmaDec_Init(&dec_);
        return SZ_OK;
    }
    SRes decode(Byte* out, SizeT* outLen, const Byte* in, SizeT* inLen, ELzmaFinishMode mode,
                ELzmaStatus* status) override {
        return LzmaDec_DecodeToBuf(&dec_, out, outLen, in, inLen, mode, status);
    }
    bool needsEndMark() const override { return false; }

private:
    CLzmaDec dec_ = [] { CLzmaDec d; LzmaDec_CONSTRUCT(&d) return d; }();
    Byte* window_ = nullptr;
};

// Streams one folder into the sink. Answers SZ_ERROR_UNSUPPORTED, before writing
// anything, for coder chains it does not stream (filters, several coders).
SRes streamFolder(const CSzArEx& db, ILookInStreamPtr in, UInt32 folderIndex, FileSink& sink) {
    // Only one coder with one pack stream and one stream is streamed here. Every refusal before
    // beginFolder leaves the sink untouched.
    const CSzAr& ar = db.db;
    const Byte* coders = ar.CodersData + ar.FoCodersOffsets[folderIndex];
    CSzData sd = {coders, ar.FoCodersOffsets[folderIndex + 1] - ar.FoCodersOffsets[folderIndex]};
    CSzFolder folder;
    RINOK(SzGetNextFolderItem(&folder, &sd))
    if (folder.NumCoders != 1 || folder.NumPackStreams != 1 || folder.Coders[0].NumStreams != 1)
        return SZ_ERROR_UNSUPPORTED;
    const CSzCoderInfo& coder = folder.Coders[0];
    const UInt64 unpackSize = SzAr_GetFolderUnpackSize(&ar, folderIndex);
    const UInt32 packIndex = ar.FoStartPackStreamIndex[folderIndex];
    // Pack positions are relative to the archive's data start, dataPos.
    const UInt64 packPos = db.dataPos + ar.PackPositions[packIndex];
    UInt64 packRemain = ar.PackPositions[packIndex + 1] - ar.PackPositions[packIndex];

    std::unique_ptr<LzmaStream> decoder;
    if (coder.MethodID == kMethodLzma2) {
        auto d = std::make_unique<Lzma2Stream>();
        RINOK(d->init(coders + coder.PropsOffset, coder.PropsSize, unpackSize))
        decoder = std::move(d);
    } else if (coder.MethodID == kMethodLzma) {
        auto d = std::make_unique<LzmaOneStream>();
        RINOK(d->init(coders + coder.PropsOffset, coder.PropsSize, unpackSize))
        decoder = std::move(d);
    } else if (coder.MethodID != kMethodCopy) {
        return SZ_ERROR_UNSUPPORTED;
    } else if (packRemain != unpackSize) {
        return SZ_ERROR_DATA;
    }

    // The seek and beginFolder come only after every check, so an UNSUPPORTED result above never
    // marks the folder as begun.
    RINOK(LookInStream_SeekTo(in, packPos))
    sink.beginFolder(folderIndex);
    UInt64 outRemain = unpackSize;

    if (!decoder) {
        // Copy path: peek up to 256 KiB, hand it to the sink, then skip it. An empty peek before
        // the pack size is consumed means the archive is truncated.
        while (packRemain > 0) {
            const void* buf = nullptr;
            size_t look = static_cast<size_t>(std::min<UInt64>(kLookAhead, packRemain));
            RINOK(ILookInStream_Look(in, &buf, &look))
            if (look == 0) return SZ_ERROR_INPUT_EOF;
            if (sink.write(static_cast<const Byte*>(buf), look) != look) return SZ_ERROR_OUTPUT_EOF;
            RINOK(ILookInStream_Skip(in, look))
            packRemain -= look;
        }
        return sink.endFolder();
    }

    std::vector<Byte> out(kOutChunk);
    for (;;) {
        const void* buf = nullptr;
        size_t look = static_cast<size_t>(std::min<UInt64>(kLookAhead, packRemain));
        RINOK(ILookInStream_Look(in, &buf, &look))
        SizeT inLen = look;
        SizeT outLen = static_cast<SizeT>(std::min<UInt64>(kOutChunk, outRemain));
        // The finish mode is LZMA_FINISH_END only for the chunk that reaches the unpack size. With
        // 100000 bytes left, the first pass asks for 65536 in ANY mode and the second for 34464 in
        // END mode.
        const ELzmaFinishMode mode = outLen == outRemain ? LZMA_FINISH_END : LZMA_FINISH_ANY;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        const SRes res = decoder->decode(out.data(), &outLen, static_cast<const Byte*>(buf), &inLen, mode, &status);
        // Consumed input and produced output are accounted before the result is checked, so
        // partial output of a failing decode still reaches the sink.
        packRemain -= inLen;
        if (outLen > 0) {
            if (sink.write(out.data(), outLen) != outLen) return SZ_ERROR_OUTPUT_EOF;
            outRemain -= outLen;
        }
        if (res != SZ_OK) return res;
        RINOK(ILookInStream_Skip(in, inLen))
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
            // An end marker must arrive exactly when both the unpack size and the pack size are
            // used up.
            if (outRemain != 0 || packRemain != 0) return SZ_ERROR_DATA;
            break;
        }
        // Plain LZMA may stop without a marker once all output is produced.
        if (!decoder->needsEndMark() && outRemain == 0 &&
            (status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK || status == LZMA_STATUS_NOT_FINISHED))
            break;
        // A pass with no progress ends the loop rather than spinning: input end if nothing was
        // left to peek, otherwise corrupt data.
        if (inLen == 0 && outLen == 0) return look == 0 ? SZ_ERROR_INPUT_EOF : SZ_ERROR_DATA;
    }
    return sink.endFolder();
}

// Decodes a folder the reader's own way, whole, and writes it in one piece.
SRes decodeFolderWhole(const CSzArEx& db, ILookInStreamPtr in, UInt32 folderIndex, FileSink& sink) {
    // The whole folder must fit in memory at once. An empty folder still gets a 1-byte buffer, so
    // malloc never gets a size of 0.
    const UInt64 unpackSize = SzAr_GetFolderUnpackSize(&db.db, folderIndex);
    if (unpackSize > static_cast<UInt64>(SIZE_MAX)) return SZ_ERROR_MEM;
    const size_t size = static_cast<size_t>(unpackSize);
    Byte* buffer = static_cast<Byte*>(malloc(size == 0 ? 1 : size));
    if (buffer == nullptr) return SZ_ERROR_MEM;
    // The sink is begun only after a successful decode, so a failed decode delivers no files from
    // this folder.
    SRes res = SzAr_DecodeFolder(&db.db, folderIndex, in, db.dataPos, buffer, size, &kHeapAlloc);
    if (res == SZ_OK) {
        sink.beginFolder(folderIndex);
        if (sink.write(buffer, size) != size) res = SZ_ERROR_OUTPUT_EOF;
        else res = sink.endFolder();
    }
    free(buffer);
    return res;
}

}  // namespace

int TranslateSevenZipError(int sdkResult) {
    // Unknown SDK codes map to kUnpackOtherError.
    switch (sdkResult) {
        case SZ_OK: return kUnpackOk;
        case SZ_ERROR_DATA: return kUnpackDataError;
        case SZ_ERROR_MEM: return kUnpackMemoryError;
        case SZ_ERROR_UNSUPPORTED: return kUnpackUnsupported;
        case SZ_ERROR_PARAM: return kUnpackParamError;
        case SZ_ERROR_CRC: return kUnpackCrcError;
        case SZ_ERROR_INPUT_EOF: return kUnpackInputEnd;
        case SZ_ERROR_OUTPUT_EOF: return kUnpackOutputEnd;
        case SZ_ERROR_READ: return kUnpackReadError;
        case SZ_ERROR_WRITE: return kUnpackWriteError;
        case SZ_ERROR_PROGRESS: return kUnpackProgressError;
        case SZ_ERROR_FAIL: return kUnpackFailure;
        case SZ_ERROR_THREAD: return kUnpackThreadError;
        case SZ_ERROR_ARCHIVE: return kUnpackArchiveError;
        case SZ_ERROR_NO_ARCHIVE: return kUnpackNotArchive;
        default: return kUnpackOtherError;
    }
}

int UnpackSevenZip(const void* data, size_t size, const SevenZipFileConsumer& consumer) {
    // Null or empty input is reported as not an archive without touching the SDK.
    if (data == nullptr || size == 0) return kUnpackNotArchive;
    generateCrcTableOnce();

    MemoryInStream memory;
    memory.vt.Read = memoryRead;
    memory.vt.Seek = memorySeek;
    memory.data = static_cast<const Byte*>(data);
    memory.size = size;
    memory.pos = 0;

    CLookToRead2 look;
    LookToRead2_CreateVTable(&look, False);
    // The look buffer and the memory stream live on this stack frame until return, which covers
    // every use by the SDK.
    std::vector<Byte> lookBuffer(kLookBuffer);
    look.buf = lookBuffer.data();
    look.bufSize = lookBuffer.size();
    look.realStream = &memory.vt;
    LookToRead2_INIT(&look)

    CSzArEx db;
    // The database is initialised before Open so that SzArEx_Free at the end is valid even when
    // Open fails.
    SzArEx_Init(&db);
    SRes res = SzArEx_Open(&db, &look.vt, &kHeapAlloc, &kHeapAlloc);
    if (res == SZ_OK) {
        FileSink sink(db, consumer);
        // Folders are decoded in order, and the loop stops at the first failure.
        for (UInt32 f = 0; f < db.db.NumFolders && res == SZ_OK; ++f) {
            res = streamFolder(db, &look.vt, f, sink);
            // The whole-folder fallback runs only when streaming refused the folder before any of
            // its bytes reached the sink; for example, a filter chain or LZMA2 properties above
            // 40.
            if (res == SZ_ERROR_UNSUPPORTED && !sink.hasBegun(f)) res = decodeFolderWhole(db, &look.vt, f, sink);
            // The sink's own failure says more than what the decoder made of it.
            if (sink.error() != SZ_OK) res = sink.error();
        }
    }
    // Runs on every path after Init, whether Open or decoding succeeded or failed.
    SzArEx_Free(&db, &kHeapAlloc);
    return TranslateSevenZipError(res);
}

}  // namespace ui
