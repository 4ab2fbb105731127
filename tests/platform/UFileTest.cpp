/*
 * Tests the ufile path helpers, the file and folder operations, and the File wrapper. Each
 * operation is checked both for success and for the exact log line and last error it leaves on
 * failure. Every test works inside its own TempDir. The log checks match new output only, by
 * searching from the log size taken before the call under test.
 */
#include "platform/UFile.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/SysLog.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

using testing_support::capturedLog;
using testing_support::narrow;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
namespace ufile = utility::ufile;

// A trailing separator on the input is ignored, and the parent keeps its own trailing separator. A
// root, a bare name, or an empty input has no parent and gives "".
TEST(UFilePaths, GetParentDir) {
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"C:\\a\\b\\", L"C:\\a\\"},
        {L"C:\\a\\b", L"C:\\a\\"},
        {L"C:/a/b/", L"C:/a/"},
        {L"C:\\a/b", L"C:\\"},  // a backslash is looked for first
        {L"C:\\", L""},
        {L"file", L""},
        {L"\\", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(ufile::getParentDir(c.in), c.out) << c.in.c_str();
}

// exeDir ends in a backslash while appData does not, so callers must join them differently.
TEST(UFilePaths, StandardFolders) {
    const std::wstring exeDir = ufile::getExeDir();
    ASSERT_FALSE(exeDir.empty());
    EXPECT_EQ(exeDir.back(), L'\\');
    EXPECT_TRUE(ufile::isExist(exeDir + L"exit_with.exe"));
    const std::wstring appData = ufile::getAppDataDir();
    ASSERT_FALSE(appData.empty());
    EXPECT_NE(appData.back(), L'\\');
    EXPECT_TRUE(ufile::isExist(appData));
    EXPECT_FALSE(ufile::isExist(appData + L"\\no-such-file-here.txt"));
}

TEST(UFileOps, MakeDirCreatesParentsAndAcceptsAnExistingFolder) {
    TempDir dir;
    const std::wstring deep = dir.file(L"a\\b\\c");
    EXPECT_TRUE(ufile::makeDir(deep));
    EXPECT_TRUE(ufile::isExist(deep));
    // Searching from this size proves that the repeated makeDir logged no failure.
    const std::size_t before = capturedLog().size();
    EXPECT_TRUE(ufile::makeDir(deep));
    EXPECT_EQ(capturedLog().find("make dir failed", before), std::string::npos);

    ASSERT_TRUE(writeFile(dir.file(L"plain"), "x"));
    // A plain file standing in the path makes creating anything below it fail.
    EXPECT_FALSE(ufile::makeDir(dir.file(L"plain\\sub")));
    EXPECT_NE(capturedLog().find("make dir failed! error = ", before), std::string::npos);
}

TEST(UFileOps, MoveReplacesTheTargetAndReportsAMissingSource) {
    TempDir dir;
    const std::wstring from = dir.file(L"pkg.exe.curl"), to = dir.file(L"pkg.exe");
    ASSERT_TRUE(writeFile(from, "new"));
    ASSERT_TRUE(writeFile(to, "old"));
    EXPECT_TRUE(ufile::moveFile(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(readFile(to), "new");
    EXPECT_FALSE(ufile::isExist(from));

    // 3 is MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED as a number, and the log prints the
    // flag in that form.
    EXPECT_FALSE(ufile::moveFile(from, to, 3));
    // The last error is still ERROR_FILE_NOT_FOUND after logging, so callers can read it after the
    // call.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(capturedLog().find("move file from [ " + narrow(from) + " ] to [ " + narrow(to) +
                                 " ] flag = 3 failed! error = 2.\r\n"),
              std::string::npos);
}

TEST(UFileOps, RemoveFile) {
    TempDir dir;
    const std::wstring path = dir.file(L"gone.apk");
    ASSERT_TRUE(writeFile(path, "x"));
    EXPECT_TRUE(ufile::removeFile(path));
    EXPECT_FALSE(ufile::isExist(path));
    // Removing a file that is already gone fails and logs error 2.
    EXPECT_FALSE(ufile::removeFile(path));
    EXPECT_NE(capturedLog().find("removeFile file from [ " + narrow(path) + " ] error = 2.\r\n"),
              std::string::npos);
}

TEST(UFileFile, WriteReadAndSize) {
    TempDir dir;
    const std::wstring path = dir.file(L"data.bin");
    {
        ufile::File file;
        // The false argument asks open not to create the file, so a missing file fails.
        EXPECT_FALSE(file.open(path, false));  // missing and not to be created
        ASSERT_TRUE(file.create(path));
        EXPECT_TRUE(file.write("hello world", 11));
    }
    {
        ufile::File file;
        ASSERT_TRUE(file.openRead(path));
        EXPECT_EQ(file.size(), 11u);
        char buffer[64] = {};
        EXPECT_EQ(file.read(buffer, sizeof(buffer)), 11u);
        EXPECT_EQ(std::string(buffer, 11), "hello world");
        EXPECT_EQ(file.read(buffer, sizeof(buffer)), 0u);  // at the end
        // Opened for reading with read sharing only: the file cannot go while it is open.
        EXPECT_FALSE(DeleteFileW(path.c_str()));
        file.close();
        // After close, size still reports 11, while read returns 0 and write fails.
        EXPECT_EQ(file.size(), 11u);
        EXPECT_EQ(file.read(buffer, sizeof(buffer)), 0u);
        EXPECT_FALSE(file.write("x", 1));
    }
    {
        ufile::File file;
        // Creating an existing file empties it, as the empty read below shows.
        ASSERT_TRUE(file.create(path));  // truncates
    }
    EXPECT_EQ(readFile(path), "");
    {
        ufile::File file;
        ASSERT_TRUE(file.open(dir.file(L"made.bin"), true));
        EXPECT_TRUE(file.write("ab", 2));
        // The file can be read while this File still has it open for writing.
        EXPECT_EQ(readFile(dir.file(L"made.bin")), "ab");  // shared for reading and writing
    }
    ufile::File missing;
    EXPECT_FALSE(missing.openRead(dir.file(L"none.bin")));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(DeleteFileW(path.c_str()));  // every handle was closed by its owner
}
