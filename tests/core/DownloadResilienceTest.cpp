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
#include "support/FileBytes.h"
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
        QMDownloaderModel::destroyInstance();
        ProductConfig::instance().setVariant(3);
        ProductConfig::instance().setCachedInstallerPath(std::wstring());
        model = QMDownloaderModel::instance();
        model->seams().appDataDir = dir.file(L"appdata");
        model->installDir_ = dir.file(L"game");
        model->version_ = L"9.0.1";
        model->url_ = testbed::wide(testbed::base() + kMain);
        model->spareUrl_ = testbed::wide(testbed::base() + kSpare);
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
    const std::wstring tmp = model->installerPath() + L".tmp";
    for (const std::wstring& leftover : {tmp, tmp + L".resume", model->installerPath() + L".resume"}) {
        EXPECT_EQ(GetFileAttributesW(leftover.c_str()), INVALID_FILE_ATTRIBUTES) << testing_support::narrow(leftover);
    }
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
            model->url_ = model->spareUrl_ = testbed::wide(testbed::wrongHostBase() + kMain);
        } else if (!c.url.empty()) {
            model->url_ = model->spareUrl_ = testbed::wide(testbed::base() + c.url);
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

TEST_F(DownloadResilience, BytesOfARunThatFailedAreContinuedByTheNextRun) {
    // The main address breaks after 400 kB and then fails, the spare one refuses: the
    // bytes wait under the temporary name, not as a partial installer.
    testbed::rule(R"({"path":")" + kMain + R"(","reset_after":400000,"times":1,"then":{"status":500}})");
    testbed::rule(R"({"path":")" + kSpare + R"(","status":404})");
    ASSERT_EQ(run(), "failed");
    const std::wstring tmp = model->installerPath() + L".tmp";
    EXPECT_EQ(GetFileAttributesW(model->installerPath().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(utility::ResumableFile::isResumable(tmp));
    EXPECT_EQ(model->lastDownloadFailure(), utility::FailureCause::kServerFailing);

    testbed::reset();
    const std::string kept = "bytes=" + std::to_string(utility::ufile::File::sizeOf(tmp)) + "-";
    ASSERT_EQ(run(), "ready");
    EXPECT_EQ(ranges(kMain), std::vector<std::string>{kept});
    EXPECT_TRUE(model->checkInstallerSignature(model->installerPath()));
}
