// The in-memory skin archive: every decode path, damage handling and the lookup rules
// of LoadFileData.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include "7z.h"
#include "7zCrc.h"
}

#include "ResourceFixtures.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "ui/SevenZipUnpacker.h"
#include "ui/SkinArchive.h"
#include "ui/StringTable.h"
#include "ui/WindowManager.h"

using ui::CWindowManagerUI;
using ui::TImageInfo;
using ui_test::fixture;
using ui_test::readFixture;

namespace {

// Collects what one unpack call delivered. The result stays at -1 only if the unpacker never sets
// it.
struct Unpacked {
    int result = -1;
    // Keeps the callback order, which the damage tests use to find the files delivered before a
    // broken one.
    std::vector<std::wstring> order;
    std::map<std::wstring, std::string> files;
};

// Runs the unpacker over a byte buffer. The callback copies each file's bytes, so the map keeps
// them after the call returns. A path that repeats would overwrite the earlier bytes but still add
// a second entry to the order list.
Unpacked unpack(const std::string& archive) {
    Unpacked out;
    out.result = ui::UnpackSevenZip(archive.data(), archive.size(), [&](const wchar_t* path, const BYTE* data,
                                                                        size_t size) {
        out.order.emplace_back(path);
        out.files[path].assign(reinterpret_cast<const char*>(data), size);
    });
    return out;
}

// Because both maps have unique keys, equal sizes plus every expected name being found mean that
// both hold the same set of names. The byte comparison then checks the content of each file.
void expectSameFiles(const std::map<std::wstring, std::string>& expected,
                     const std::map<std::wstring, std::string>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (const auto& [name, bytes] : expected) {
        auto it = actual.find(name);
        ASSERT_NE(it, actual.end()) << testing_support::narrow(name);
        EXPECT_TRUE(it->second == bytes) << testing_support::narrow(name) << ": " << it->second.size() << " bytes, "
                                         << bytes.size() << " expected";
    }
}

// Offset of the first packed byte of the folder that holds the file, read with the
// reader itself.
size_t packOffsetOfFile(const std::string& archive, const std::wstring& file) {
    // A seekable input stream over the string. The vtable comes first so that
    // Z7_CONTAINER_FROM_VTBL can recover the whole struct from the stream pointer the SDK passes
    // in.
    struct Memory {
        ISeekInStream vt;
        const std::string* bytes;
        size_t pos;
    };
    // The lambdas capture nothing, so they convert to the plain function pointers the vtable
    // needs.
    static const auto read = [](ISeekInStreamPtr p, void* buf, size_t* size) -> SRes {
        auto* m = Z7_CONTAINER_FROM_VTBL(p, Memory, vt);
        // Reads are clamped to the bytes left after the position. At the end, size is set to 0 and
        // SZ_OK is returned, which is how end of stream is reported.
        const size_t n = std::min(*size, m->bytes->size() - m->pos);
        memcpy(buf, m->bytes->data() + m->pos, n);
        m->pos += n;
        *size = n;
        return SZ_OK;
    };
    // The base is 0 for SZ_SEEK_SET, the current position for SZ_SEEK_CUR, and the string's size
    // otherwise. The new position is also written back through pos.
    static const auto seek = [](ISeekInStreamPtr p, Int64* pos, ESzSeek origin) -> SRes {
        auto* m = Z7_CONTAINER_FROM_VTBL(p, Memory, vt);
        const Int64 base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? Int64(m->pos) : Int64(m->bytes->size());
        m->pos = size_t(base + *pos);
        *pos = Int64(m->pos);
        return SZ_OK;
    };
    // Aggregate initialisation fills the vtable with read and seek, points at the archive and
    // starts at offset 0.
    Memory memory{{read, seek}, &archive, 0};
    // A 64 KiB look-ahead buffer used by the LookToRead2 wrapper in front of the raw stream.
    std::vector<Byte> buffer(1 << 16);
    CLookToRead2 look;
    LookToRead2_CreateVTable(&look, False);
    look.buf = buffer.data();
    look.bufSize = buffer.size();
    look.realStream = &memory.vt;
    // The look-ahead state is reset after the buffer and the real stream are set and before the
    // first read.
    LookToRead2_INIT(&look)
    ISzAlloc alloc = {[](ISzAllocPtr, size_t n) { return malloc(n); }, [](ISzAllocPtr, void* p) { free(p); }};
    // The SDK's CRC checks use this table, so it is built before SzArEx_Open.
    CrcGenerateTable();
    CSzArEx db;
    SzArEx_Init(&db);
    size_t offset = 0;
    if (SzArEx_Open(&db, &look.vt, &alloc, &alloc) == SZ_OK) {
        for (UInt32 i = 0; i < db.NumFiles; ++i) {
            // Called with a null buffer, it returns the name's length in UTF-16 units, including
            // the terminator. That length sizes the vector before the second call fills it.
            std::vector<UInt16> name(SzArEx_GetFileNameUtf16(&db, i, nullptr));
            SzArEx_GetFileNameUtf16(&db, i, name.data());
            // The UTF-16 buffer is read as a wstring, which relies on the 2-byte wchar_t of
            // Windows.
            if (std::wstring(reinterpret_cast<const wchar_t*>(name.data())) != file) continue;
            const UInt32 folder = db.FileToFolder[i];
            // The folder's first packed byte is the start of the packed data plus the pack
            // position of the folder's first pack stream. The loop does not stop at a match, so
            // the last file with the name wins.
            offset = size_t(db.dataPos + db.db.PackPositions[db.db.FoStartPackStreamIndex[folder]]);
        }
    }
    // The database is freed on both paths. The result is 0 if opening fails or no file has the
    // name, and the caller treats 0 as a failure.
    SzArEx_Free(&db, &alloc);
    return offset;
}

// Each lookup test starts from a clean shared state, with the solid LZMA2 fixture loaded into the
// single archive instance.
class SkinArchiveLookup : public testing::Test {
protected:
    void SetUp() override {
        ui_test::resetSharedResourceState();
        const std::string archive = readFixture(L"solid-lzma2.7z");
        // ASSERT inside SetUp stops the test if the fixture does not unpack cleanly.
        ASSERT_EQ(ui::SkinArchive::Instance().LoadFromMemory(archive.data(), archive.size()), ui::kUnpackOk);
    }
    void TearDown() override { ui_test::resetSharedResourceState(); }

    static std::string load(const wchar_t* name) {
        std::string bytes;
        // Seeded with a nonzero value, so a miss must set the size back to 0 for the check below
        // to pass.
        DWORD size = 12345;
        BYTE* data = CWindowManagerUI::LoadFileData(name, size);
        if (data == nullptr) {
            EXPECT_EQ(size, 0u);
            return "<none>";
        }
        bytes.assign(reinterpret_cast<const char*>(data), size);
        delete[] data;
        return bytes;
    }
};

}  // namespace

TEST(SevenZipUnpack, EveryDecodePathRoundTripsEveryFileByteForByte) {
    const auto expected = ui_test::fixtureTree();
    // At least ten files are expected, so that a solid folder really holds several of them.
    ASSERT_GE(expected.size(), 10u);
    // Solid and one-folder-per-file LZMA2 and LZMA are streamed; Copy is streamed raw;
    // a BCJ+LZMA2 chain goes through the reader's whole-folder decode.
    for (const wchar_t* name : {L"solid-lzma2.7z", L"split-lzma2.7z", L"lzma.7z", L"copy.7z", L"bcj-lzma2.7z"}) {
        // SCOPED_TRACE tags each failure with the fixture that caused it.
        SCOPED_TRACE(testing_support::narrow(name));
        const Unpacked got = unpack(readFixture(name));
        EXPECT_EQ(got.result, ui::kUnpackOk);
        expectSameFiles(expected, got.files);
        EXPECT_EQ(got.files.count(L"empty.txt"), 0u);  // empty files and folders are not entries
        EXPECT_EQ(got.files.count(L"emptydir"), 0u);
        EXPECT_EQ(got.files.count(L"common/shadow_bottom.png"), 1u);  // "/" between folders
    }
}

// Flips one bit inside part2.dat's stored bytes and checks that the unpack stops there.
TEST(SevenZipUnpack, CrcMismatchKeepsEarlierFilesAndReportsCrcError) {
    std::string archive = readFixture(L"copy.7z");
    const Unpacked clean = unpack(archive);
    ASSERT_EQ(clean.result, ui::kUnpackOk);
    // The marker text finds the file's raw bytes in the Copy archive, and the flipped byte lies
    // 100 bytes into it.
    const size_t at = archive.find("PART-2-PART-2-");
    ASSERT_NE(at, std::string::npos);
    archive[at + 100] ^= 0x20;  // stored raw: the reader cannot notice, only the CRC can

    const Unpacked damaged = unpack(archive);
    EXPECT_EQ(damaged.result, ui::kUnpackCrcError);
    // Files that come before part2.dat in the clean order must arrive unchanged. part2.dat itself
    // and every file after it must be missing.
    bool before = true;
    for (const std::wstring& name : clean.order) {
        if (name == L"part2.dat") before = false;
        EXPECT_EQ(damaged.files.count(name), before ? 1u : 0u) << testing_support::narrow(name);
        if (before && damaged.files.count(name)) {
            EXPECT_TRUE(damaged.files.at(name) == clean.files.at(name));
        }
    }
}

TEST(SevenZipUnpack, DamagedFolderKeepsEarlierFilesAndReportsDataError) {
    std::string archive = readFixture(L"split-lzma2.7z");
    const Unpacked clean = unpack(archive);
    ASSERT_EQ(clean.result, ui::kUnpackOk);
    // Only the folder that holds mainframe.xml is damaged, because split-lzma2 packs each file in
    // its own folder.
    const size_t offset = packOffsetOfFile(archive, L"mainframe.xml");
    ASSERT_GT(offset, 0u);
    archive[offset] = 0x05;  // not a valid LZMA2 chunk control byte

    const Unpacked damaged = unpack(archive);
    EXPECT_EQ(damaged.result, ui::kUnpackDataError);
    bool before = true;
    // The same split as the CRC test: what was delivered before the broken folder stays, and
    // nothing from it or after it arrives.
    for (const std::wstring& name : clean.order) {
        if (name == L"mainframe.xml") before = false;
        EXPECT_EQ(damaged.files.count(name), before ? 1u : 0u) << testing_support::narrow(name);
    }
}

TEST(SevenZipUnpack, ResultCodes) {
    // Both an empty buffer and 100 bytes of 'x' are rejected as not an archive.
    EXPECT_EQ(unpack(std::string()).result, ui::kUnpackNotArchive);
    EXPECT_EQ(unpack(std::string(100, 'x')).result, ui::kUnpackNotArchive);
    const std::string archive = readFixture(L"solid-lzma2.7z");
    // Half the file loses the header, so the unpack fails before any file is delivered.
    const Unpacked cut = unpack(archive.substr(0, archive.size() / 2));  // header lost
    EXPECT_NE(cut.result, ui::kUnpackOk);
    EXPECT_TRUE(cut.files.empty());

    // SZ_OK maps to 0, each listed SDK error maps to its own code from 1001 to 1014, and any value
    // not in the list, such as 13 or 99, maps to 1000.
    const struct { int sdk; int expected; } table[] = {
        {SZ_OK, 0}, {SZ_ERROR_DATA, 1001}, {SZ_ERROR_MEM, 1002}, {SZ_ERROR_UNSUPPORTED, 1003},
        {SZ_ERROR_PARAM, 1004}, {SZ_ERROR_CRC, 1005}, {SZ_ERROR_INPUT_EOF, 1006}, {SZ_ERROR_OUTPUT_EOF, 1007},
        {SZ_ERROR_READ, 1008}, {SZ_ERROR_WRITE, 1009}, {SZ_ERROR_PROGRESS, 1010}, {SZ_ERROR_FAIL, 1011},
        {SZ_ERROR_THREAD, 1012}, {SZ_ERROR_ARCHIVE, 1013}, {SZ_ERROR_NO_ARCHIVE, 1014}, {13, 1000}, {99, 1000},
    };
    for (const auto& row : table) EXPECT_EQ(ui::TranslateSevenZipError(row.sdk), row.expected) << row.sdk;
}

TEST(SevenZipUnpack, ArchiveWithoutFileNamesIsReadWithoutCrashing) {
    // One stored file "hello" and a file list with no name property at all.
    CrcGenerateTable();
    // The stored file's bytes come straight after the 32-byte signature header, so the next header
    // starts at offset data.size() after it.
    const std::string data = "hello";
    // These are header bytes written by hand; the CRC of the data and the trailing bytes are
    // appended to them below.
    std::string header = {0x01, 0x04, 0x06, 0x00, 0x01, 0x09, 0x05, 0x00, 0x07, 0x0B, 0x01, 0x00, 0x01, 0x01, 0x00,
                          0x0C, 0x05, 0x00, 0x08, 0x0A, 0x01};
    // The CRC is copied in raw as 4 bytes, in the host's byte order.
    const UInt32 dataCrc = CrcCalc(data.data(), data.size());
    header.append(reinterpret_cast<const char*>(&dataCrc), 4);
    header += std::string{0x00, 0x00, 0x05, 0x01, 0x00, 0x00};
    // A 20-byte start header: the offset of the next header (8 bytes), its size (8 bytes) and its
    // CRC (4 bytes).
    std::string start(20, '\0');
    const UInt64 nextOffset = data.size();
    const UInt64 nextSize = header.size();
    const UInt32 headerCrc = CrcCalc(header.data(), header.size());
    memcpy(&start[0], &nextOffset, 8);
    memcpy(&start[8], &nextSize, 8);
    memcpy(&start[16], &headerCrc, 4);
    const UInt32 startCrc = CrcCalc(start.data(), start.size());
    // The explicit length of 8 keeps the embedded zero byte that a C-string constructor would stop
    // at.
    std::string archive("7z\xBC\xAF\x27\x1C\x00\x04", 8);
    archive.append(reinterpret_cast<const char*>(&startCrc), 4);
    // Put together: signature, start-header CRC, start header, file data, next header.
    archive += start + data + header;

    // Unpacking succeeds, and the nameless file is skipped instead of being delivered.
    const Unpacked got = unpack(archive);
    EXPECT_EQ(got.result, ui::kUnpackOk);
    EXPECT_TRUE(got.files.empty());  // a file without a name cannot be looked up
}

TEST_F(SkinArchiveLookup, BothSeparatorsFindTheEntryAndCaseMatters) {
    const std::string expected = readFixture(L"tree/common/shadow_bottom.png");
    EXPECT_EQ(load(L"common\\shadow_bottom.png"), expected);
    EXPECT_EQ(load(L"common/shadow_bottom.png"), expected);
    // Lookups are case-sensitive in both the folder and the file name.
    EXPECT_EQ(load(L"Common/shadow_bottom.png"), "<none>");
    EXPECT_EQ(load(L"common/Shadow_bottom.png"), "<none>");
    // The upper-case folder is found only when the name is spelled exactly as stored.
    EXPECT_EQ(load(L"Case\\Upper.txt"), "upper-case folder\n");
    EXPECT_EQ(load(L"case/upper.txt"), "<none>");
    // An empty archive file is not an entry, and neither is an empty name.
    EXPECT_EQ(load(L"empty.txt"), "<none>");
    EXPECT_EQ(load(L""), "<none>");
}

TEST_F(SkinArchiveLookup, DiskFolderOverridesSingleFilesOnlyWhenItExists) {
    testing_support::TempDir dir;
    const std::wstring skin = dir.path() + L"\\skin";
    ASSERT_TRUE(CreateDirectoryW(skin.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((skin + L"\\common").c_str(), nullptr));
    ASSERT_TRUE(testing_support::writeFile(skin + L"\\common\\shadow_bottom.png", "from disk"));
    // An empty file on disk does not override the archive.
    ASSERT_TRUE(testing_support::writeFile(skin + L"\\mainframe.xml", ""));  // empty: the archive's copy wins

    // A resource path that does not exist is not stored, so lookups keep using the archive.
    CWindowManagerUI::SetResourcePath((skin + L"\\missing").c_str());
    EXPECT_TRUE(CWindowManagerUI::GetResourcePath().IsEmpty());
    EXPECT_EQ(load(L"common\\shadow_bottom.png"), readFixture(L"tree/common/shadow_bottom.png"));

    CWindowManagerUI::SetResourcePath(skin.c_str());
    // An existing folder is stored with a trailing backslash.
    EXPECT_EQ(std::wstring(CWindowManagerUI::GetResourcePath()), skin + L"\\");
    // A file that exists in the skin folder is read from disk for either separator.
    EXPECT_EQ(load(L"common\\shadow_bottom.png"), "from disk");
    EXPECT_EQ(load(L"common/shadow_bottom.png"), "from disk");
    EXPECT_EQ(load(L"mainframe.xml"), readFixture(L"tree/mainframe.xml"));
    // A name missing from the disk folder still falls back to the archive.
    EXPECT_EQ(load(L"Case/Upper.txt"), "upper-case folder\n");

    // An absolute name is read from disk even without a skin folder.
    CWindowManagerUI::SetResourcePath(nullptr);
    // With the resource path cleared, a full path still reads the file from disk.
    EXPECT_EQ(load((skin + L"\\common\\shadow_bottom.png").c_str()), "from disk");
}

// LoadSkinArchive unpacks the module resource into the archive instance and then loads the string
// table for the current language.
TEST(SkinArchiveStartUp, LoadSkinArchiveUnpacksTheResourceAndLoadsTheStringTable) {
    ui_test::resetSharedResourceState();
    CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
    // The language is set first, so that the table load below picks the en_US column.
    CWindowManagerUI::SetLanguage(L"", L"en_US");
    EXPECT_EQ(std::wstring(CWindowManagerUI::GetLanguage()), L"en_US");
    CWindowManagerUI::LoadSkinArchive(129, L"multi_language.tsv");
    expectSameFiles(ui_test::fixtureTree(), ui::SkinArchive::Instance().Files());
    ASSERT_NE(ui::GetString(L"browser"), nullptr);
    EXPECT_STREQ(ui::GetString(L"browser"), L"Browse...");

    // A missing resource leaves the archive step out; the table step still runs.
    ui_test::resetSharedResourceState();
    // No archive files result, and the string table step still runs, as the comment above says.
    CWindowManagerUI::LoadSkinArchive(130, L"multi_language.tsv");
    EXPECT_EQ(ui::SkinArchive::Instance().GetFileCount(), 0u);
    ui_test::resetSharedResourceState();
}

// BeginSkinArchive starts unpacking a module resource early, and LoadSkinArchive later joins that
// work.
TEST(SkinArchiveStartUp, AnUnpackingBegunEarlyIsTheOneLoadSkinArchiveUses) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    // Begun for this resource: the archive holds it once, whole, with the string table.
    ui_test::resetSharedResourceState();
    // Begun and loaded for the same resource, the files match the fixture tree exactly once, with
    // no duplicates or missing bytes.
    CWindowManagerUI::BeginSkinArchive(module, 129);
    CWindowManagerUI::SetInstance(module);
    CWindowManagerUI::SetLanguage(L"", L"en_US");
    CWindowManagerUI::LoadSkinArchive(129, L"multi_language.tsv");
    expectSameFiles(ui_test::fixtureTree(), ui::SkinArchive::Instance().Files());
    ASSERT_NE(ui::GetString(L"browser"), nullptr);
    EXPECT_STREQ(ui::GetString(L"browser"), L"Browse...");

    // Begun for another resource: LoadSkinArchive waits for it, then unpacks its own.
    ui_test::resetSharedResourceState();
    // Begun for resource 130, which does not match the 129 loaded next, so LoadSkinArchive waits
    // for that work before unpacking its own resource.
    CWindowManagerUI::BeginSkinArchive(module, 130);
    CWindowManagerUI::SetInstance(module);
    CWindowManagerUI::LoadSkinArchive(129, L"multi_language.tsv");
    expectSameFiles(ui_test::fixtureTree(), ui::SkinArchive::Instance().Files());
    ui_test::resetSharedResourceState();
}

TEST(SkinArchiveStartUp, FirstPicturesDecodedByTheSkinThreadAreTakenOnceWithTheSamePixels) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    ui_test::resetSharedResourceState();
    // Two names of one archive file: once the first is taken, the skin thread is done.
    CWindowManagerUI::BeginSkinArchive(module, 129, {L"common/shadow_bottom.png", L"common\\shadow_bottom.png",
                                                     L"common/missing.png"});
    // The skin thread decodes the listed pictures ahead of time. The missing name simply yields no
    // picture.
    CWindowManagerUI::SetInstance(module);
    CWindowManagerUI::LoadSkinArchive(129, L"multi_language.tsv");
    CWindowManagerUI window;
    // The first request takes the picture the skin thread decoded.
    const TImageInfo* taken = window.GetImageEx(L"common/shadow_bottom.png");
    ASSERT_NE(taken, nullptr);
    // A separate decode from the archive gives a reference to compare against.
    TImageInfo* fresh = CWindowManagerUI::LoadImage(L"common/shadow_bottom.png", nullptr, 0);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(std::make_pair(taken->nX, taken->nY), std::make_pair(fresh->nX, fresh->nY));
    EXPECT_EQ(taken->bAlpha, fresh->bAlpha);
    // Pixels are compared at 4 bytes each over nX*nY.
    EXPECT_EQ(std::memcmp(taken->pBits, fresh->pBits, static_cast<size_t>(fresh->nX) * fresh->nY * 4), 0);
    // The fresh decode belongs to the test and is freed here.
    ui::FreeImageInfo(fresh);

    // With the file gone from the archive, only the copy decoded ahead can answer, once;
    // a name asked for that the archive lacks is decoded (and missed) as before.
    ui::SkinArchive::Instance().Clear();
    // With the archive cleared, this window still gets the picture under the backslash spelling of
    // the same file.
    EXPECT_NE(window.GetImageEx(L"common\\shadow_bottom.png"), nullptr);
    // A name the archive lacked gets no picture, even though it was on the ahead-of-time list.
    EXPECT_EQ(window.GetImageEx(L"common/missing.png"), nullptr);
    CWindowManagerUI other;
    // Another manager gets nothing, because the decoded copy was taken once and the archive is
    // empty.
    EXPECT_EQ(other.GetImageEx(L"common\\shadow_bottom.png"), nullptr);
    // Releases any pictures decoded ahead that are still held, so that shared state is clean for
    // later tests.
    CWindowManagerUI::DropFirstPictures();
    ui_test::resetSharedResourceState();
}
