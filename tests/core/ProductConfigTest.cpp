/*
 * Tests ProductConfig's lookups, each chosen by a region code or by the variant: the language
 * file, the configuration URL, the homepage, the fixed installer URL and the installer's file
 * path. The first three are static functions of their arguments. The last two read the shared
 * instance, whose variant and cached installer path these tests change and put back to 3 and
 * empty, the values the other test files start from.
 */
#include "core/ProductConfig.h"

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "core/EmulatorVariant.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {
// Turns a wide settings constant into a std::wstring so that a literal suffix can be appended with
// operator+.
std::wstring base(const wchar_t* s) { return std::wstring(s); }
}

// Only the exact lower-case codes "cn" and "fa" get their own file. Any other code, including "CN"
// and the empty string, gets English.
TEST(ProductConfig, LanguageFileFallsBackToEnglish) {
    EXPECT_EQ(ProductConfig::languageFile(L"cn"), L"language\\downloader_cn.xml");
    EXPECT_EQ(ProductConfig::languageFile(L"fa"), L"language\\downloader_fa.xml");
    EXPECT_EQ(ProductConfig::languageFile(L"de"), L"language\\downloader_en.xml");
    EXPECT_EQ(ProductConfig::languageFile(L"CN"), L"language\\downloader_en.xml");
    EXPECT_EQ(ProductConfig::languageFile(L""), L"language\\downloader_en.xml");
}

TEST(ProductConfig, ConfigUrlDependsOnRegionAndPackage) {
    // For "cn", the config service is asked with the openid and the package. An empty package
    // drops the packageName parameter entirely.
    EXPECT_EQ(ProductConfig::configUrl(L"cn", L"402764", L"com.orbx.velm.gw"),
              base(settings::kConfigService) + L"/dud/properties?openid=402764&packageName=com.orbx.velm.gw");
    EXPECT_EQ(ProductConfig::configUrl(L"cn", L"402764", L""),
              base(settings::kConfigService) + L"/dud/properties?openid=402764");
    // Any other region fetches a per-openid .data file from the international CDN, and the package
    // is ignored.
    EXPECT_EQ(ProductConfig::configUrl(L"tw", L"9", L"p"),
              base(settings::kMakerIntlCdn) + L"/player_files/openidconfig/9.data");
}

TEST(ProductConfig, HomepagePerRegion) {
    EXPECT_EQ(ProductConfig::homepageUrl(L"cn"), settings::kHomepageCn);
    EXPECT_EQ(ProductConfig::homepageUrl(L"tw"), settings::kHomepageTw);
    // "jp" gets a sub-page of the international homepage. Unknown codes, and "Jp" (the match is
    // case-sensitive), get the international homepage itself.
    EXPECT_EQ(ProductConfig::homepageUrl(L"jp"), base(settings::kHomepageIntl) + L"jp/");
    EXPECT_EQ(ProductConfig::homepageUrl(L"de"), settings::kHomepageIntl);
    EXPECT_EQ(ProductConfig::homepageUrl(L"Jp"), settings::kHomepageIntl);
    EXPECT_EQ(std::wstring(settings::kHomepageCn).rfind(L"http://", 0), 0u);
}

TEST(ProductConfig, FixedInstallerFollowsTheVariant) {
    ProductConfig& config = ProductConfig::instance();
    config.setVariant(6);
    EXPECT_EQ(config.defaultInstallerUrl(), base(settings::kMakerCdn) + L"/download/fenrova9/vulkan/zkinstVK_9.1.0.0.exe");
    config.setVariant(5);
    EXPECT_EQ(config.defaultInstallerUrl(), base(settings::kMakerCdn) + L"/download/release/zkinst5(64).exe");
    config.setVariant(9);
    EXPECT_EQ(config.defaultInstallerUrl(), base(settings::kMakerCdn) + L"/download/release/zkinst3.0.exe");
    config.setVariant(3);
    // Row -1 carries the properties key "dud", the same key that appears in the config service
    // path above.
    EXPECT_EQ(std::wstring(EmulatorVariant::row(-1).propertiesKey), L"dud");
    EXPECT_EQ(EmulatorVariant::fromFileNameKey(L"zkplayer5(64)"), 5);
    EXPECT_EQ(EmulatorVariant::fromFileNameKey(L"ZKPLAYER5"), -1);  // callers lower-case first
}

TEST(ProductConfig, InstallerPathPrefersAnExistingCachedFile) {
    testing_support::TempDir dir;
    ProductConfig& config = ProductConfig::instance();
    config.setCachedInstallerPath(L"");
    // Without a cached path: install folder + "\zkinst_" + version + ".exe". A trailing backslash
    // on the folder is not doubled.
    EXPECT_EQ(config.installerPath(L"D:\\games", L"9.1"), L"D:\\games\\zkinst_9.1.exe");
    EXPECT_EQ(config.installerPath(L"D:\\games\\", L"9.1"), L"D:\\games\\zkinst_9.1.exe");
    config.setCachedInstallerPath(dir.file(L"missing.exe"));
    // A cached path that points at a missing file is ignored.
    EXPECT_EQ(config.installerPath(L"D:\\g", L"1"), L"D:\\g\\zkinst_1.exe");
    ASSERT_TRUE(testing_support::writeFile(dir.file(L"cached.exe"), "MZ"));
    config.setCachedInstallerPath(dir.file(L"cached.exe"));
    // An existing cached file is returned as it is, whatever folder and version are passed.
    EXPECT_EQ(config.installerPath(L"D:\\g", L"1"), dir.file(L"cached.exe"));
    config.setCachedInstallerPath(L"");
}
