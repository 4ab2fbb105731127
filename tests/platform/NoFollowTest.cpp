// Elevated writes, moves and deletes never follow a link planted in a folder the user's
// unelevated programs can change. Wine (the test system) cannot make links: the judgement
// is tested on what the system reports of an opened file (the seam judgeOpened), the
// writes through the real file system without links, and through links where the system
// can make them.
#include "platform/NoFollow.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/File.h"
#include "platform/SysLog.h"
#include "platform/UFile.h"
#include "platform/VistaCalls.h"
#include "platform/OwnedHandle.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
namespace ufile = utility::ufile;

TEST(NoFollow, OnlyAFileThatIsNoLinkAndWhereMeantIsTaken) {
    const std::wstring meant = L"C:\\Users\\Ann\\AppData\\Roaming\\zkdownloader\\cachepath.data";
    const struct {
        DWORD attributes;
        const wchar_t* finalPath;
        const wchar_t* meant;
        ufile::Opened expected;
    } cases[] = {
        {FILE_ATTRIBUTE_ARCHIVE, L"\\\\?\\C:\\Users\\Ann\\AppData\\Roaming\\zkdownloader\\cachepath.data", meant.c_str(),
         ufile::Opened::Meant},
        {FILE_ATTRIBUTE_ARCHIVE, L"\\\\?\\c:\\users\\ann\\appdata\\roaming\\zkdownloader\\CACHEPATH.DATA", meant.c_str(),
         ufile::Opened::Meant},  // case does not count
        {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT,
         L"\\\\?\\C:\\Users\\Ann\\AppData\\Roaming\\zkdownloader\\cachepath.data", meant.c_str(), ufile::Opened::Link},
        // "zkdownloader" made a junction to the system folder.
        {FILE_ATTRIBUTE_ARCHIVE, L"\\\\?\\C:\\Windows\\System32\\cachepath.data", meant.c_str(), ufile::Opened::Elsewhere},
        {FILE_ATTRIBUTE_ARCHIVE, L"", meant.c_str(), ufile::Opened::Elsewhere},  // nothing known: refused
        {FILE_ATTRIBUTE_DIRECTORY, L"\\\\?\\D:\\velmarok\\game", L"D:\\velmarok\\game\\", ufile::Opened::Meant},
        {FILE_ATTRIBUTE_ARCHIVE, L"\\\\?\\UNC\\server\\share\\a.apk", L"\\\\server\\share\\a.apk", ufile::Opened::Meant},
        {FILE_ATTRIBUTE_ARCHIVE, L"\\\\?\\D:\\velmarok\\game\\a.apk", L"D:\\velmarok\\game2\\a.apk",
         ufile::Opened::Elsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(ufile::judgeOpened(c.attributes, c.finalPath, c.meant), c.expected);
    }
}

TEST(NoFollow, PlainFilesAreWrittenMovedAndDeletedAsBefore) {
    TempDir dir;
    const std::wstring file = dir.file(L"cachepath.data");
    {
        ufile::File out;
        ASSERT_TRUE(out.create(file));
        ASSERT_TRUE(out.write("C:\\x", 4));
    }
    {
        ufile::File again;  // emptied only now, after it was judged
        ASSERT_TRUE(again.create(file));
        ASSERT_TRUE(again.write("D:", 2));
    }
    EXPECT_EQ(readFile(file), "D:");
    ASSERT_TRUE(ufile::moveFile(file, dir.file(L"moved.data"), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(readFile(dir.file(L"moved.data")), "D:");
    EXPECT_TRUE(ufile::removeFile(dir.file(L"moved.data")));
    EXPECT_FALSE(ufile::isExist(dir.file(L"moved.data")));
    // A folder that is missing stays an error of its own.
    ufile::File none;
    EXPECT_FALSE(none.create(dir.file(L"missing\\x.data")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// The program loads on systems older than Vista, so the Vista calls are looked up and
// replaced there: the fallback must name an open file as the newer call does, or every
// write on such a system would be refused as going elsewhere.
TEST(NoFollow, TheOlderSystemsFinalPathMatchesTheNewerCall) {
    TempDir dir;
    const std::wstring file = dir.file(L"Final Path.data");
    writeFile(file, "x");
    const utility::OwnedHandle opened(CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(opened);
    const std::wstring newer = utility::finalPathOfHandle(opened.get());
    const std::wstring older = utility::detail::finalPathFromObjectName(opened.get());
    ASSERT_FALSE(newer.empty());
    EXPECT_EQ(ufile::Opened::Meant, ufile::judgeOpened(FILE_ATTRIBUTE_ARCHIVE, older, file)) << older;
    EXPECT_EQ(ufile::Opened::Meant, ufile::judgeOpened(FILE_ATTRIBUTE_ARCHIVE, newer, file)) << newer;

    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    } names[] = {{L"D:\\Velmarok\\Setup.exe", L"d:\\velmarok\\SETUP.EXE", true},
                 {L"D:\\Velmarok\\Setup.exe", L"D:\\Velmarok\\Setup.ex", false},
                 {L"", L"", true},
                 {L"a", L"b", false}};
    for (const auto& n : names) {
        EXPECT_EQ(n.equal, utility::equalOrdinalIgnoringCase(n.a, n.b)) << n.a << " " << n.b;
        EXPECT_EQ(n.equal, utility::detail::equalByUpperCase(n.a, n.b)) << n.a << " " << n.b;
    }
    EXPECT_TRUE(utility::detail::equalByUpperCase(L"C:\\x\u00c9t\u00e9", L"C:\\X\u00e9T\u00c9"));
}

TEST(NoFollow, LinksInTheWayAreRefused) {
    TempDir dir, elsewhere;
    ASSERT_TRUE(writeFile(elsewhere.file(L"system.ini"), "keep"));
    const std::wstring folderLink = dir.file(L"zkdownloader"), fileLink = dir.file(L"downloader.log");
    const bool made =
        CreateSymbolicLinkW(folderLink.c_str(), elsewhere.path().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
        CreateSymbolicLinkW(fileLink.c_str(), elsewhere.file(L"system.ini").c_str(), 0) &&
        (GetFileAttributesW(folderLink.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) &&
        GetFileAttributesW(folderLink.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!made) GTEST_SKIP() << "this system makes no links (Wine): the judgement is tested above";

    const std::size_t before = testing_support::capturedLog().size();
    ufile::File out;
    EXPECT_FALSE(out.create(folderLink + L"\\cachepath.data"));    // a link on the way
    EXPECT_FALSE(out.create(fileLink));                            // the file is a link
    EXPECT_FALSE(ufile::removeFile(fileLink));
    EXPECT_FALSE(ufile::moveFile(fileLink, dir.file(L"x"), 3));
    ASSERT_TRUE(writeFile(dir.file(L"a.apk.tmp"), "apk"));
    EXPECT_FALSE(ufile::moveFile(dir.file(L"a.apk.tmp"), folderLink + L"\\a.apk", 3));
    EXPECT_EQ(readFile(elsewhere.file(L"system.ini")), "keep");
    EXPECT_FALSE(ufile::isExist(elsewhere.file(L"cachepath.data")));
    EXPECT_FALSE(ufile::isExist(elsewhere.file(L"a.apk")));
    EXPECT_NE(testing_support::capturedLog().find("link refused: ", before), std::string::npos);
}
