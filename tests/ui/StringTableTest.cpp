// The multi-language table: header validation, column choice, row rules, lookup and
// where the file comes from.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "ResourceFixtures.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "ui/SkinArchive.h"
#include "ui/StringTable.h"
#include "ui/WindowManager.h"

using ui::StringTable;

namespace {

// The header row gives the column order zh_CN, zh_TW, en_US. The rows that follow test the rules:
// "sure" appears twice, "short" fills only the first language column, two ids contain a space or a
// hyphen, "empty" has empty cells, two rows begin with TABs, one ends with a TAB, and some rows
// end in LF alone.
const char kTable[] =
    "Code\tlanguage_code\tzh_CN\tzh_TW\ten_US\r\n"
    "Language\tlanguage_name\t\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87\t\xE7\xB9\x81\xE9\xAB\x94\tEnglish\r\n"
    "Label\tsure\tOK-cn\tOK-tw\tSure-first\r\n"
    "Label\tshort\tonly-cn\r\n"
    "Label\tbad id\tx\tx\tx\r\n"
    "Label\tbad-id\tx\tx\tx\r\n"
    "Label\tempty\t\t\tE\r\n"
    "\t\tLabel\tleading_tabs\tlt-cn\tlt-tw\tlt-en\n"
    "\tshifted\tnext_id\tA\tB\tC\n"
    "Label\ttrailing\ttr-cn\ttr-tw\ttr-en\t\r\n"
    "Label\tsure\tOK-cn-2\tOK-tw-2\tSure\r\n";

std::wstring get(const StringTable& table, const wchar_t* id) {
    const wchar_t* text = table.Get(id);
    return text != nullptr ? text : L"<none>";
}

}  // namespace

TEST(StringTableLoad, ColumnFollowsTheLanguageCode) {
    const struct {
        const wchar_t* code;
        const wchar_t* sure;
        const wchar_t* shortText;
        const wchar_t* empty;
    } cases[] = {
        {L"zh_CN", L"OK-cn-2", L"only-cn", L""},   // the later "sure" row wins
        {L"zh_TW", L"OK-tw-2", L"<none>", L""},    // rows too short for the column are skipped
        {L"en_US", L"Sure", L"<none>", L"E"},
        {L"xx_XX", L"OK-cn-2", L"only-cn", L""},   // unknown code: the first language column
        {L"", L"OK-cn-2", L"only-cn", L""},
        {L"language_code", L"sure", L"short", L"empty"},  // a header word picks its own column
        {L"en_us", L"OK-cn-2", L"only-cn", L""},   // codes compare case-sensitively
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << testing_support::narrow(c.code));
        StringTable table;
        // Subtracting one keeps the array's terminating NUL out of the loaded bytes.
        ASSERT_TRUE(table.LoadFromMemory(kTable, sizeof(kTable) - 1, c.code));
        EXPECT_EQ(get(table, L"sure"), c.sure);
        EXPECT_EQ(get(table, L"short"), c.shortText);
        EXPECT_EQ(get(table, L"empty"), c.empty);
        EXPECT_EQ(get(table, L"bad id"), L"<none>");
        EXPECT_EQ(get(table, L"bad-id"), L"<none>");
        // Ids match case-sensitively, so "Sure" finds nothing even though "sure" exists.
        EXPECT_EQ(get(table, L"Sure"), L"<none>");
    }
}

TEST(StringTableLoad, RowSplittingRules) {
    StringTable table;
    ASSERT_TRUE(table.LoadFromMemory(kTable, sizeof(kTable) - 1, L"en_US"));
    // TABs at the start of a row are skipped like line ends, so an empty first cell
    // shifts the row by one.
    EXPECT_EQ(get(table, L"leading_tabs"), L"lt-en");
    // Once its one leading TAB is skipped, "shifted" becomes the type cell and "next_id" the id.
    // A, B and C then fall under zh_CN, zh_TW and en_US, so en_US reads "C".
    EXPECT_EQ(get(table, L"next_id"), L"C");
    EXPECT_EQ(get(table, L"shifted"), L"<none>");
    EXPECT_EQ(get(table, L"trailing"), L"tr-en");

    // The cells are decoded from UTF-8. A 513-character cell is over the limit and reads as empty,
    // while a 512-character cell is kept whole.
    const std::string utf8 = "Code\tlanguage_code\tzh_CN\r\nLanguage\tlanguage_name\tx\r\nLabel\tname\t"
                             "\xE7\xAE\x80\xE4\xBD\x93\r\nLabel\tlong\t" + std::string(513, 'a') +
                             "\r\nLabel\tfits\t" + std::string(512, 'b') + "\r\n";
    StringTable wide;
    ASSERT_TRUE(wide.LoadFromMemory(utf8.data(), utf8.size(), L"zh_CN"));
    EXPECT_EQ(get(wide, L"name"), L"\x7B80\x4F53");
    EXPECT_EQ(get(wide, L"long"), L"");  // over 512 UTF-16 units: empty
    EXPECT_EQ(get(wide, L"fits"), std::wstring(512, L'b'));
}

TEST(StringTableLoad, InvalidHeaderLoadsNothing) {
    // Each header here is rejected: a misspelt "language_name", a misspelt "language_code", a
    // header with no "Code" cell, a header with no "Language" row, and an empty input.
    const char* invalid[] = {
        "Code\tlanguage_code\tzh_CN\r\nLanguage\tlanguage_nam\tx\r\nLabel\tsure\tA\r\n",
        "Code\tlanguage_codes\tzh_CN\r\nLanguage\tlanguage_name\tx\r\nLabel\tsure\tA\r\n",
        "language_code\r\nLanguage\tlanguage_name\tx\r\nLabel\tsure\tA\r\n",
        "Code\tlanguage_code\tzh_CN\r\n",
        "",
    };
    for (const char* text : invalid) {
        StringTable table;
        // An entry set before the load must survive the failed load unchanged, and no other entry
        // may be added.
        table.Set(L"sure", L"before");
        EXPECT_FALSE(table.LoadFromMemory(text, strlen(text), L"zh_CN")) << text;
        EXPECT_EQ(get(table, L"sure"), L"before");
        EXPECT_EQ(table.GetSize(), 1u);
    }
}

TEST(StringTableLookup, TranslateTextAndSetString) {
    ui_test::resetSharedResourceState();
    ui::SetString(L"browser", L"Browse...");
    // Only "@" followed by a known id is replaced. A bare "@", an unknown id, text without "@",
    // empty text and an id in different case all stay as written.
    const struct { const wchar_t* in; const wchar_t* out; } cases[] = {
        {L"@browser", L"Browse..."}, {L"@", L"@"}, {L"@missing", L"@missing"},
        {L"browser", L"browser"},    {L"", L""},   {L"@Browser", L"@Browser"},
    };
    for (const auto& c : cases) {
        ui::CWideString text(c.in);
        ui::TranslateText(text);
        EXPECT_EQ(std::wstring(text), c.out);
    }
    // Setting an id again replaces its value, and the next translation returns the new one.
    ui::SetString(L"browser", L"Choose");
    ui::CWideString text(L"@browser");
    ui::TranslateText(text);
    EXPECT_EQ(std::wstring(text), L"Choose");
    ui_test::resetSharedResourceState();
}

TEST(StringTableFile, BesideTheExecutableFirstThenTheSkin) {
    ui_test::resetSharedResourceState();
    const std::string archive = ui_test::readFixture(L"solid-lzma2.7z");
    // The archive fixture holds a copy of the table, which the test expects to load when no file
    // sits in the folder.
    ASSERT_EQ(ui::SkinArchive::Instance().LoadFromMemory(archive.data(), archive.size()), 0);
    ui::CWindowManagerUI::SetLanguage(L"en_US", L"zh_CN");
    testing_support::TempDir dir;
    const std::wstring folder = dir.path() + L"\\";
    const std::wstring file = folder + L"multi_language.tsv";

    // Nothing beside the executable: the skin's copy.
    EXPECT_TRUE(ui::LoadStringTableFrom(folder.c_str(), L"multi_language.tsv"));
    EXPECT_STREQ(ui::GetString(L"browser"), L"Browse...");

    // A file beside the executable replaces it.
    ASSERT_TRUE(testing_support::writeFile(
        file, "Code\tlanguage_code\ten_US\r\nLanguage\tlanguage_name\tEnglish\r\nLabel\tbrowser\tLocal\r\n"));
    EXPECT_TRUE(ui::LoadStringTableFrom(folder.c_str(), L"multi_language.tsv"));
    EXPECT_STREQ(ui::GetString(L"browser"), L"Local");

    // An empty or oversized file beside the executable loads nothing at all.
    for (size_t size : {size_t(0), StringTable::kMaxFileBytes + 1}) {
        // The value is reset before each attempt, so a failed load can be seen leaving it as it
        // was.
        ui::SetString(L"browser", L"unchanged");
        std::string big = "Code\tlanguage_code\ten_US\r\nLanguage\tlanguage_name\tEnglish\r\nLabel\tbrowser\tBig\r\n";
        // resize either pads the text with '\n' or cuts it. A size of 0 leaves an empty file.
        big.resize(size, '\n');
        ASSERT_TRUE(testing_support::writeFile(file, big));
        EXPECT_FALSE(ui::LoadStringTableFrom(folder.c_str(), L"multi_language.tsv"));
        EXPECT_STREQ(ui::GetString(L"browser"), L"unchanged");
    }
    // Exactly the limit is still read.
    std::string limit = "Code\tlanguage_code\ten_US\r\nLanguage\tlanguage_name\tEnglish\r\nLabel\tbrowser\tBig\r\n";
    // A file of exactly kMaxFileBytes bytes is accepted, which sets the limit at one byte above
    // it.
    limit.resize(StringTable::kMaxFileBytes, '\n');
    ASSERT_TRUE(testing_support::writeFile(file, limit));
    EXPECT_TRUE(ui::LoadStringTableFrom(folder.c_str(), L"multi_language.tsv"));
    EXPECT_STREQ(ui::GetString(L"browser"), L"Big");
    DeleteFileW(file.c_str());

    // Shared tables and the archive are reset, so other tests see no strings from this one.
    ui_test::resetSharedResourceState();
}
