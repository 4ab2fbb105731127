/*
 * Tests the logging pieces from the bottom up. LogStream builds one bounded record (a
 * tab-separated header, the message, then CR LF) and fails it whole on overflow. writeLog formats
 * wide text into such records for the sink that initLog and openLog set up. LogWriter queues
 * records as pending bytes, writes them to its file once started, and flush waits a given number
 * of milliseconds for them to land.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <string>

#include "support/FileBytes.h"
#include "support/TempDir.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(LogStream, HeaderHasMonthDayTimeThreadFunctionAndLine) {
    SYSTEMTIME t = {};
    t.wMonth = 5;
    t.wDay = 31;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 3;
    t.wMilliseconds = 7;
    // A fixed time and thread id 456 make the header exact: 05-31, then 09:05:03.007, the id
    // padded to 0456, the function, and "(63):" before the text.
    common::LogStream stream("wWinMain", 63, t, 456);
    stream.append("hi", 2);
    stream.finish();
    ASSERT_FALSE(stream.failed());
    EXPECT_EQ(std::string(stream.data(), stream.size()), "05-31\t09:05:03.007\t0456\twWinMain\t(63):hi\r\n");
}

TEST(LogStream, RecordThatDoesNotFitFailsWhole) {
    common::LogStream stream("f", 1);
    // Fills the record to one byte short of kRecordBytes, so the text fits but the two bytes of CR
    // LF do not.
    std::string big(common::kRecordBytes - stream.size() - 1, 'x');
    stream.append(big.data(), big.size());
    EXPECT_FALSE(stream.failed());
    stream.finish();  // the CR LF no longer fits
    EXPECT_TRUE(stream.failed());
}

// The process-wide path: writeLog formats ("%s" is wide), converts to UTF-8 and keeps "%"
// that survives formatting; openLog ignores an empty path and a second call.
TEST(WriteLog, FormatsWideArgumentsAndWritesUtf8Lines) {
    TempDir dir;
    const std::wstring path = dir.file(L"downloader.log");
    const std::wstring other = dir.file(L"other.log");
    // Written before initLog and openLog, so there is no sink yet and "before" must not reach the
    // file.
    common::writeLog("before", 1, L"dropped: no sink yet");
    common::initLog();
    // The empty path is ignored, the first real path is taken, and the later one is ignored, which
    // leaves other.log empty.
    common::openLog(L"");
    common::openLog(path);
    common::openLog(other);
    common::writeLog("wWinMain", 42, L"version is : %s, %d%%, %02X", L"3.0", 7, 0xAB);
    common::writeLog("QMDownloaderModel::init", 7, L"openid is %s", L"安装器");
    common::writeLog("x", 1, L"%s", L"https://h/a%20b?c=%41");
    // Longer than kMessageChars, so the check below expects it cut to kMessageChars - 1
    // characters.
    std::wstring longMessage(common::kMessageChars + 100, L'a');
    common::writeLog("long", 1, L"%s", longMessage.c_str());
    std::wstring tooBig(5000, L'汉');  // 15000 bytes of UTF-8: dropped whole
    common::writeLog("toobig", 1, L"%s", tooBig.c_str());
    common::flushLog(3000);

    const std::string log = readFile(path);
    EXPECT_EQ(log.find("before"), std::string::npos);
    EXPECT_NE(log.find("\twWinMain\t(42):version is : 3.0, 7%, AB\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("(7):openid is \xE5\xAE\x89\xE8\xA3\x85\xE5\x99\xA8\r\n"), std::string::npos);
    EXPECT_NE(log.find("(1):https://h/a%20b?c=%41\r\n"), std::string::npos);
    EXPECT_NE(log.find("(1):" + std::string(common::kMessageChars - 1, 'a') + "\r\n"), std::string::npos);
    EXPECT_EQ(log.find("toobig"), std::string::npos);
    EXPECT_TRUE(readFile(other).empty());
}

TEST(LogWriter, AppendsToAnExistingLog) {
    TempDir dir;
    const std::wstring path = dir.file(L"a.log");
    ASSERT_TRUE(writeFile(path, "old line\r\n"));
    {
        common::LogWriter writer(path);
        writer.start();
        writer.append("new\r\n", 5);
        ASSERT_TRUE(writer.flush(3000));
    }
    EXPECT_EQ(readFile(path), "old line\r\nnew\r\n");
}

TEST(LogWriter, EmptiesALogLeftInUtf16) {
    TempDir dir;
    const std::wstring path = dir.file(L"a.log");
    // The file starts with the bytes FF FE and holds UTF-16 text, and the expected result is the
    // new record alone.
    ASSERT_TRUE(writeFile(path, std::string("\xFF\xFEo\0l\0d\0", 8)));
    {
        common::LogWriter writer(path);
        writer.start();
        writer.append("new\r\n", 5);
        ASSERT_TRUE(writer.flush(3000));
    }
    EXPECT_EQ(readFile(path), "new\r\n");
}

TEST(LogWriter, CutsA50MiBLogToItsLast2MiB) {
    TempDir dir;
    const std::wstring path = dir.file(L"big.log");
    // Ten bytes under kCutSize, so the 20 added bytes carry the file past it; the repeating
    // letters make a wrong cut offset show.
    std::string old(common::kCutSize - 10, '\0');
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>('a' + (i * 7) % 26);
    ASSERT_TRUE(writeFile(path, old));
    const std::string added = "0123456789ABCDEFGHIJ";
    {
        common::LogWriter writer(path);
        writer.start();
        writer.append(added.data(), added.size());
        ASSERT_TRUE(writer.flush(10000));
        writer.append("tail\r\n", 6);
        ASSERT_TRUE(writer.flush(3000));
    }
    const std::string whole = old + added;
    const std::string expected = whole.substr(whole.size() - common::kKeepSize) + "tail\r\n";
    const std::string log = readFile(path);
    ASSERT_EQ(log.size(), expected.size());
    EXPECT_TRUE(log == expected);
}

TEST(LogWriter, DropsRecordsPastTheThresholdAndKeepsTheOrderOfTheRest) {
    TempDir dir;
    const std::wstring path = dir.file(L"burst.log");
    common::LogWriter writer(path);  // not started yet: nothing drains
    int accepted = 0;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        char line[101];
        // Three index digits, 95 zeros and CR LF make exactly 100 bytes, each line distinct so
        // that order can be checked.
        std::snprintf(line, sizeof(line), "%03d%095d\r\n", i, 0);
        // The 103rd is still taken because only 10200 bytes were pending before it.
        if (writer.append(line, 100)) {
            ++accepted;
            expected.append(line, 100);
        }
    }
    // Accepted while at most 10240 bytes were pending: 103 records of 100 bytes.
    EXPECT_EQ(accepted, 103);
    writer.start();
    ASSERT_TRUE(writer.flush(3000));
    EXPECT_EQ(readFile(path), expected);
}
