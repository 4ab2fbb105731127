// The language bundle's strings by id.
#include <gtest/gtest.h>

#include "core/QMDownloaderModel.h"

// A later String with the same id replaces an earlier one. Empty text, a String without an id and
// any other element add nothing, so those lookups fall back to the id itself. Entities are
// decoded, so &lt; becomes "<".
TEST(Language, StringsByIdLaterWinsEmptySkipped) {
    QMDownloaderModel::uninit();
    QMDownloaderModel* model = QMDownloaderModel::create();
    ASSERT_TRUE(model->loadLanguage(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<StringBundle ver=\"100\">"
                             L"<String id=\"sure\">\x786e\x5b9a</String>"
                             L"<String id=\"cancel\">Cancel</String><String id=\"cancel\">Abbrechen</String>"
                             L"<String id=\"empty\"></String><String>no id</String>"
                             L"<Other id=\"other\">x</Other>"
                             L"<String id=\"protocol_accept\">&lt;u #666666&gt;license&lt;/u&gt;</String>"
                             L"</StringBundle>"));
    EXPECT_EQ(model->getLanguageString(L"sure"), L"\x786e\x5b9a");
    EXPECT_EQ(model->getLanguageString(L"cancel"), L"Abbrechen");
    EXPECT_EQ(model->getLanguageString(L"empty"), L"empty");
    EXPECT_EQ(model->getLanguageString(L"other"), L"other");
    EXPECT_EQ(model->getLanguageString(L"protocol_accept"), L"<u #666666>license</u>");
    EXPECT_EQ(model->getLanguageString(L"unknown_id"), L"unknown_id");

    // A broken bundle adds nothing and keeps what is there.
    EXPECT_FALSE(model->loadLanguage(L"<StringBundle><String id=\"sure\">x</Strin"));
    EXPECT_FALSE(model->loadLanguage(L""));
    EXPECT_EQ(model->getLanguageString(L"sure"), L"\x786e\x5b9a");
    QMDownloaderModel::uninit();
}

// The loader is asked for the same file name each time and returns nothing twice before giving the
// bundle on the third call. The NUL and the text after it still allow a successful load. The UTF-8
// bytes must equal the wide text checked in the first test.
TEST(Language, BundleOfTheRegionWithThreeAttempts) {
    QMDownloaderModel::uninit();
    QMDownloaderModel* model = QMDownloaderModel::create();
    std::vector<std::wstring> asked;
    const std::string bundle = std::string("<StringBundle><String id=\"sure\">\xe7\xa1\xae\xe5\xae\x9a</String></StringBundle>") +
                               std::string(1, '\0') + "<garbage";
    EXPECT_TRUE(model->loadLanguageBundle([&](const std::wstring& name) -> const std::string* {
        asked.push_back(name);
        return asked.size() < 3 ? nullptr : &bundle;
    }));
    EXPECT_EQ(asked, std::vector<std::wstring>(3, L"language\\downloader_cn.xml"));
    EXPECT_EQ(model->getLanguageString(L"sure"), L"\x786e\x5b9a");

    asked.clear();
    // A bundle that never parses is asked for exactly three times before loadLanguageBundle gives
    // up with false.
    const std::string broken = "<StringBundle><String";
    EXPECT_FALSE(model->loadLanguageBundle([&](const std::wstring& name) {
        asked.push_back(name);
        return &broken;
    }));
    EXPECT_EQ(asked.size(), 3u);
    QMDownloaderModel::uninit();
}
