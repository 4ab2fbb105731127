#include "platform/SysLog.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace testing_support {

std::string capturedLog() {
    // The writer keeps its file until exit, so the folder lives as long.
    static TempDir* dir = new TempDir();
    static const std::wstring path = [] {
        common::initLog();
        const std::wstring p = dir->file(L"downloader.log");
        common::openLog(p);
        return p;
    }();
    common::flushLog(3000);
    return readFile(path);
}

namespace {

// Lines logged before the log is open are dropped: open it before the first test.
class OpenLogFirst : public ::testing::Environment {
public:
    void SetUp() override { capturedLog(); }
};

const ::testing::Environment* const g_openLogFirst =
    ::testing::AddGlobalTestEnvironment(new OpenLogFirst());

}  // namespace
}  // namespace testing_support
