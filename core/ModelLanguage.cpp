// The installer's own texts: the language bundle's "String" elements by id.
#include "core/ProductConfig.h"
#include "core/QMDownloaderModel.h"
#include "platform/TextCodec.h"
#include "platform/Log.h"
#include "platform/XmlDocument.h"

// Parses the bundle as XML and, under stateLock_, copies each "String" child's id and text into
// languageStrings_; nothing is cleared first, so a later load only adds or overwrites entries, and
// a root with no usable children still returns true.
bool QMDownloaderModel::loadLanguage(const std::wstring& bundle) {
    common::writeLog("loadLanguage", __LINE__, L"load language length %d", static_cast<int>(bundle.size()));
    XmlDocument document;
    if (!document.loadFromString(bundle)) {
        common::writeLog("loadLanguage", __LINE__, L"language load from string error. length:%d, error:%d",
                         static_cast<int>(bundle.size()), static_cast<int>(GetLastError()));
        return false;
    }
    const XmlElement* root = document.root();
    if (root == nullptr) {
        common::writeLog("loadLanguage", __LINE__, L"load language error. root is null");
        return false;
    }
    std::lock_guard<std::mutex> lock(stateLock_);
    for (int i = 0; i < root->childCount(); ++i) {
        const XmlElement* element = root->child(i);
        if (element == nullptr || element->tagName() != L"String") continue;
        const std::wstring id = element->attribute(L"id");
        const std::wstring& text = element->text();
        // Entries with an empty id or empty text are skipped, so getLanguageString answers with
        // the id itself for them.
        if (!id.empty() && !text.empty()) languageStrings_[id] = text;
    }
    return true;
}

std::wstring QMDownloaderModel::getLanguageString(const std::wstring& id) const {
    std::lock_guard<std::mutex> lock(stateLock_);
    const auto it = languageStrings_.find(id);
    // An unknown id comes back unchanged, e.g. a missing "btn_ok" shows as "btn_ok".
    return it == languageStrings_.end() ? id : it->second;
}

// Up to three tries: each recomputes the file name from the current region, and a missing file or
// a bundle that does not parse gives up the time slice with Sleep(0) before the next try; false
// after the third failure.
bool QMDownloaderModel::loadLanguageBundle(const std::function<const std::string*(const std::wstring& name)>& findFile) {
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::wstring name = ProductConfig::languageFile(ProductConfig::instance().region());
        common::writeLog("loadLanguageBundle", __LINE__, L"load language %s", name.c_str());
        const std::string* bytes = findFile ? findFile(name) : nullptr;
        if (bytes == nullptr) {
            common::writeLog("loadLanguageBundle", __LINE__, L"get resource error. %d", static_cast<int>(GetLastError()));
            Sleep(0);
            continue;
        }
        // The text ends at its first zero byte, as a C string would.
        const std::string text(bytes->c_str());
        if (loadLanguage(codec::fromUtf8(text))) return true;
        Sleep(0);
    }
    return false;
}
