/*
 * Keeps one process-wide set of product settings, a region that starts as "cn" and a variant
 * number, and derives from them the homepage, language file, configuration URL and installer file
 * names. The installer path prefers a cached path, which a mutex guards because one thread writes
 * it while another reads it, and otherwise builds one from folder, region and version.
 */
#include "core/ProductConfig.h"

#include <windows.h>

#include "BuildSettings.h"
#include "core/EmulatorVariant.h"

namespace {

bool isOneOf(const std::wstring& code, std::initializer_list<const wchar_t*> codes) {
    for (const wchar_t* c : codes) {
        if (code == c) return true;
    }
    return false;
}

}  // namespace

ProductConfig& ProductConfig::instance() {
    // Allocated once and never deleted, so it stays usable to code running during static
    // destruction.
    static ProductConfig* config = new ProductConfig();
    return *config;
}

std::wstring ProductConfig::defaultInstallerUrl() const {
    return std::wstring(settings::kMakerCdn) + EmulatorVariant::row(variant_).fixedInstallerPath;
}

std::wstring ProductConfig::homepageUrl(const std::wstring& region) {
    if (region == L"cn") return settings::kHomepageCn;
    if (region == L"tw") return settings::kHomepageTw;
    // E.g. "jp" gives the international homepage plus "jp/"; any other code, such as "de", gets
    // the plain international homepage.
    if (isOneOf(region, {L"kr", L"vn", L"th", L"ru", L"pt", L"id", L"es", L"fr", L"jp", L"ar", L"fa"})) {
        return std::wstring(settings::kHomepageIntl) + region + L"/";
    }
    return settings::kHomepageIntl;
}

std::wstring ProductConfig::languageFile(const std::wstring& region) {
    const bool own = isOneOf(region, {L"cn", L"tw", L"kr", L"vn", L"th", L"ru", L"pt", L"fr", L"jp",
                                      L"es", L"id", L"ar", L"fa"});
    // E.g. "tw" gives "language\downloader_tw.xml"; a region without its own file, such as "de",
    // falls back to "language\downloader_en.xml".
    return L"language\\downloader_" + (own ? region : std::wstring(L"en")) + L".xml";
}

std::wstring ProductConfig::configUrl(const std::wstring& region, const std::wstring& openid,
                                      const std::wstring& package) {
    // Only "cn" asks the configuration service, adding the package when there is one; every other
    // region reads a per-openid file from the international CDN and ignores the package.
    if (region == L"cn") {
        std::wstring url = std::wstring(settings::kConfigService) + L"/dud/properties?openid=" + openid;
        if (!package.empty()) url += L"&packageName=" + package;
        return url;
    }
    return std::wstring(settings::kMakerIntlCdn) + L"/player_files/openidconfig/" + openid + L".data";
}

std::wstring ProductConfig::cachedInstallerPath() const {
    std::lock_guard<std::mutex> lock(cachedLock_);
    return cachedInstallerPath_;
}

void ProductConfig::setCachedInstallerPath(const std::wstring& path) {
    std::lock_guard<std::mutex> lock(cachedLock_);
    cachedInstallerPath_ = path;
}

std::wstring ProductConfig::installerPath(const std::wstring& folder, const std::wstring& version) const {
    const std::wstring cached = cachedInstallerPath();
    if (!cached.empty()) {
        const DWORD attributes = GetFileAttributesW(cached.c_str());
        // A cached path counts only while it names an existing file, not a folder.
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return cached;
    }
    std::wstring path = folder;
    // E.g. folder "D:\g", version "1.2" and region "cn" give "D:\g\zkinst_1.2.exe"; other regions
    // use the "ZKPlayer_" prefix.
    if (path.empty() || path.back() != L'\\') path += L'\\';
    path += (region_ == L"cn") ? L"zkinst_" : L"ZKPlayer_";
    path += version;
    path += L".exe";
    return path;
}
