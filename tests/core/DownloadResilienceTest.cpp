// The emulator download on a bad network, through the model's attempts against the test
// service serving the signed stand-in installer: what is kept, what is asked for again,
// and the cause the failed page shows.
#include <gtest/gtest.h>

#include <objbase.h>

#include "CoreTestSupport.h"
#include "Testbed.h"
#include "core/DownloadFailure.h"
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "net/ResumableFile.h"
#include "platform/File.h"
#include "platform/UFile.h"
#include "platform/SysLog.h"
#include "support/FileBytes.h"
#include "support/ModelPeer.h"
#include "support/TempDir.h"

namespace {

const std::string kMain = "/cdn/velmarok/308796ccff3ba14a13b635ea7febd055.exe";
const std::string kSpare = "/download/release/zkplayer9_setup.exe";

class DownloadResilience : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        core_test::ensureDispatcher();
        testbed::reset();
        QMDownloaderModel::uninit();
        ProductConfig::instance().setVariant(3);
        ProductConfig::instance().setCachedInstallerPath(std::wstring());
        model = QMDownloaderModel::create();
        inside(model).seams_.appDataDir = dir.file(L"appdata");
        inside(model).installDir_ = dir.file(L"game");
        inside(model).version_ = L"9.0.1";
        inside(model).url_ = testbed::wide(testbed::base() + kMain);
        inside(model).spareUrl_ = testbed::wide(testbed::base() + kSpare);
        model->installerReadyCallback = [this] { outcome = "ready"; };
        model->downloadFailedCallback = [this] { outcome = "failed"; };
    }
    void TearDown() override {
        QMDownloaderModel::uninit();
        CoUninitialize();
    }
    std::string run() {
        outcome.clear();
        model->realDownloadPlayer();
        core_test::pumpUntil([&] { return !outcome.empty(); }, 120000);
        return outcome;
    }
    std::wstring partial() { return QMDownloaderModel::partialInstallerPath(model->takeDownloadJob()); }
    // Files of ours a download may leave in the install folder.
    std::vector<std::wstring> leftovers() {
        std::vector<std::wstring> found;
        for (const wchar_t* pattern : {L"*.tmp", L"*.resume", L"*.curl"}) {
            for (const std::wstring& name : utility::ufile::listFiles(inside(model).installDir_, pattern)) found.push_back(name);
        }
        return found;
    }
    std::vector<std::string> ranges(const std::string& path) {
        std::vector<std::string> seen;
        for (const auto& request : testbed::requestsTo(path)) seen.push_back(request.header("Range"));
        return seen;
    }

    testing_support::TempDir dir;
    QMDownloaderModel* model = nullptr;
    std::string outcome;
};

}  // namespace

TEST_F(DownloadResilience, ResetInTheMiddleIsContinuedAndTheInstallerPassesItsCheck) {
    testbed::rule(R"({"path":")" + kMain + R"(","reset_after":300000,"times":1})");
    ASSERT_EQ(run(), "ready");
    const auto asked = ranges(kMain);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "");
    EXPECT_EQ(asked[1].compare(0, 6, "bytes="), 0) << asked[1];
    EXPECT_TRUE(testbed::requestsTo(kSpare).empty());  // the first attempt's patience was enough
    EXPECT_EQ(model->lastDownloadFailure(), utility::FailureCause::kNone);
    EXPECT_TRUE(model->checkInstallerSignature(model->installerPath()));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(DownloadResilience, FailedDownloadNamesItsCause) {
    struct Case {
        std::vector<std::string> rules;
        std::string url;  // empty: the installer's
        utility::FailureCause cause;
    } cases[] = {
        {{R"({"path":")" + kMain + R"(","status":404})", R"({"path":")" + kSpare + R"(","status":403})"}, "",
         utility::FailureCause::kServerRefused},
        {{}, "/gen/5000000", utility::FailureCause::kVerification},  // served, but unsigned
        {{}, "wrong-host", utility::FailureCause::kCertificate},
    };
    for (const Case& c : cases) {
        testbed::reset();
        for (const std::string& rule : c.rules) testbed::rule(rule);
        if (c.url == "wrong-host") {
            inside(model).url_ = inside(model).spareUrl_ = testbed::wide(testbed::wrongHostBase() + kMain);
        } else if (!c.url.empty()) {
            inside(model).url_ = inside(model).spareUrl_ = testbed::wide(testbed::base() + c.url);
        }
        EXPECT_EQ(run(), "failed");
        EXPECT_EQ(model->lastDownloadFailure(), c.cause) << utility::failureCauseName(c.cause);
        EXPECT_FALSE(downloadFailureText(model->lastDownloadFailure(), L"zh_CN").empty());
    }
    EXPECT_EQ(downloadFailureText(utility::FailureCause::kDiskFull, L"en_US"),
              L"Cause: the disk is full; free some space or choose another folder.");
    EXPECT_EQ(downloadFailureText(utility::FailureCause::kDiskFull, L"de"),
              downloadFailureText(utility::FailureCause::kDiskFull, L"en_US"));
    EXPECT_EQ(downloadFailureText(utility::FailureCause::kNone, L"en_US"), L"");
}

TEST_F(DownloadResilience, BytesOfARunThatFailedAreContinuedByTheNextRunUnderAnotherName) {
    // As shipped, a version the server does not name is the tick count: the next run
    // names its installer differently and still continues the bytes of the same address.
    // The bytes come from the web client's phase in one case and libcurl's in the other;
    // either way they wait under the partial name, never as a partial installer.
    const std::string main = R"({"path":")" + kMain + R"(",)";
    struct Case {
        const char* phase;
        std::vector<std::string> rules;
    } cases[] = {
        {"web client", {main + R"("reset_after":400000,"times":1,"then":{"status":500}})",
                        R"({"path":")" + kSpare + R"(","status":404})"}},
        {"libcurl", {main + R"("status":404,"times":1,"then":{"reset_after":400000,"times":1,"then":{"status":500}}})",
                     R"({"path":")" + kSpare + R"(","status":404})"}},
    };
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        testbed::reset();
        for (const std::string& rule : c.rules) testbed::rule(rule);
        inside(model).version_ = std::to_wstring(1000 + ++runs);
        ASSERT_EQ(run(), "failed");
        EXPECT_EQ(GetFileAttributesW(model->installerPath().c_str()), INVALID_FILE_ATTRIBUTES);
        const std::wstring kept = partial();
        ASSERT_TRUE(utility::ResumableFile::isResumable(kept));
        const long long size = utility::ufile::File::sizeOf(kept);
        EXPECT_GT(size, 0);
        EXPECT_EQ(model->lastDownloadFailure(), utility::FailureCause::kServerFailing);

        // The next run, under another name; what an earlier version of the installer
        // left beside it goes when the download starts.
        testbed::reset();
        inside(model).version_ = std::to_wstring(1000 + ++runs);
        for (const wchar_t* stale : {L"\\zkinst_77.exe.tmp", L"\\zkinst_77.exe.tmp.resume", L"\\zkinst_77.exe.curl"}) {
            testing_support::writeFile(inside(model).installDir_ + stale, "stale");
        }
        ASSERT_EQ(run(), "ready");
        EXPECT_EQ(ranges(kMain), std::vector<std::string>{"bytes=" + std::to_string(size) + "-"});
        EXPECT_TRUE(model->checkInstallerSignature(model->installerPath()));
        EXPECT_TRUE(leftovers().empty());
        DeleteFileW(model->installerPath().c_str());
    }
}

TEST_F(DownloadResilience, KeptBytesOfAnotherAddressOrWithoutAStrongTagAreFetchedAgain) {
    struct Case {
        const char* what;
        std::string keptRule;  // how the bytes were kept
        std::string url;       // the next run's address, empty: the same
    } cases[] = {
        {"another address", "", "/download/release/zkinst9.0.exe"},
        {"a weak entity tag", R"("etag":"W/\"weak\"",)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testbed::reset();
        inside(model).url_ = testbed::wide(testbed::base() + kMain);
        testbed::rule(R"({"path":")" + kMain + R"(",)" + c.keptRule + R"("reset_after":400000,"times":1,"then":{"status":500}})");
        testbed::rule(R"({"path":")" + kSpare + R"(","status":404})");
        ASSERT_EQ(run(), "failed");
        testbed::reset();
        if (!c.url.empty()) inside(model).url_ = testbed::wide(testbed::base() + c.url);
        ASSERT_EQ(run(), "ready");
        const std::string path = c.url.empty() ? kMain : c.url;
        for (const std::string& range : ranges(path)) EXPECT_EQ(range, "");
        EXPECT_TRUE(leftovers().empty());
        DeleteFileW(model->installerPath().c_str());
    }
}

TEST_F(DownloadResilience, ShutdownEndsAStalledLibcurlDownloadWithinASecondWithoutCuttingItsThread) {
    // Both web-client attempts are refused; libcurl's answer stops after a few bytes.
    testbed::rule(R"({"path":")" + kMain + R"(","status":404,"times":1,"then":{"stall_after":300000,"stall_seconds":30}})");
    testbed::rule(R"({"path":")" + kSpare + R"(","status":404})");
    (void)testing_support::capturedLog();
    model->realDownloadPlayer();
    ASSERT_TRUE(core_test::pumpUntil([&] { return testbed::requestsTo(kMain).size() >= 2; }, 60000));
    core_test::pumpUntil([] { return false; }, 1500);  // the body has begun and stalled
    const DWORD started = GetTickCount();
    QMDownloaderModel::uninit();
    EXPECT_LT(GetTickCount() - started, 2000u);
    model = QMDownloaderModel::create();
    const std::string log = testing_support::capturedLog();
    EXPECT_NE(log.find("download player by curl end. ret :0"), std::string::npos);
    EXPECT_EQ(log.find("left to end on its own"), std::string::npos);
    EXPECT_EQ(outcome, "");  // nothing reaches a window after the shutdown
}
