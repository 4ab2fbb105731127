// The shipped texts: the multi-language table and the installer's language bundles.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "SkinArchiveFixture.h"
#include "platform/XmlDocument.h"
#include "support/FileBytes.h"
#include "ui/StringTable.h"

using testing_support::widen;

namespace {

// Ids in the order their rows follow the two header rows of multi_language.tsv. The 52 entries
// make the table 54 rows long, and the bundle test derives its expected id set from this list.
const std::vector<std::string> kTableIds = {
    "Title_wndTitle", "Label_installing_waiting", "Label_getversion_info", "Label_downloading",
    "Button_install_now", "Button_install_fast", "Button_start_player", "MsgBox_error", "MsgBox_accept_protocol",
    "MsgBox_error_path", "MsgBox_disk_notEnough", "Label_choice_path", "MSGBox_noice", "MsgBox_exit", "sure",
    "cancel", "browser", "Label_path_error", "Button_install_define", "Button_install_back", "protocol_accept",
    "protocol_accept_btn", "progress_downloading_label", "progress_downloading_label2", "progress_download_label",
    "progress_install_label", "progress_finish_label", "Label_installingapp_waiting", "homepage", "error",
    "download_error_content", "go_homePage", "installing_exit_tip", "Reject", "Accept", "Yes", "No",
    "accept_protocol", "titlename", "installSucess", "googleDriver_downloadingPage", "googleDriver_downloadLow",
    "googleDriver_downloadError", "install_error_tip", "download_error_tip", "reDownload", "download_error_tip2",
    "downloadBybrowser", "download_slowtip", "download_close", "facebook_tip", "minimize_tip"};

// Column order of the header row after its two leading cells. Each of the 19 codes sits at its
// position + 2, so every data row has 21 cells, zh_CN is column 2 and en_US column 4.
const std::vector<std::string> kLanguageCodes = {"zh_CN", "zh_TW", "en_US", "ko_KR", "vi_VN", "th_TH", "in_ID",
                                                 "ja_JP", "ru_RU", "pt_PT", "es_ES", "ar_IL", "tr_TR", "fr_FR",
                                                 "de_DE", "it_IT", "fa_IR", "ms_MY", "uk_UA"};

// Splits the raw table into rows at each CR LF and each row into cells at each tab, keeping empty
// cells. "a\t\tb" gives three cells, a trailing tab gives an empty last cell, and a lone LF stays
// inside its cell. A last line without CR LF still becomes a row, a file ending in CR LF adds no
// empty row after it, and an empty file gives no rows.
std::vector<std::vector<std::string>> tableRows() {
    const std::string bytes = skin_test::skinFile(L"multi_language.tsv");
    std::vector<std::vector<std::string>> rows;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) end = bytes.size();
        std::vector<std::string> cells;
        std::string line = bytes.substr(pos, end - pos);
        size_t start = 0;
        // n tabs give n + 1 cells; the cell after the last tab is pushed below.
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        rows.push_back(cells);
        // Skips the two-byte terminator; on the last line end equals the size, so this steps past
        // it and ends the loop.
        pos = end + 2;
    }
    return rows;
}

}  // namespace

TEST(SkinTable, EveryLanguageColumnHasEveryIdInOrder) {
    const auto rows = tableRows();
    // Two header rows plus one row per id make 2 + 52 = 54; a blank line or a lone LF terminator
    // shifts this count.
    ASSERT_EQ(rows.size(), 2 + kTableIds.size()) << "rows are CR LF terminated, no blank lines";
    // Drops the "Code" and "language_code" cells so the rest compares directly with
    // kLanguageCodes.
    std::vector<std::string> header(rows[0].begin() + 2, rows[0].end());
    EXPECT_EQ(rows[0][0], "Code");
    EXPECT_EQ(rows[0][1], "language_code");
    EXPECT_EQ(header, kLanguageCodes);
    EXPECT_EQ(rows[1][0], "Language");
    EXPECT_EQ(rows[1][1], "language_name");
    EXPECT_EQ(rows[1][2], "简体中文");
    EXPECT_EQ(rows[1][4], "English");
    for (size_t r = 0; r < kTableIds.size(); ++r) {
        const auto& row = rows[r + 2];
        // r counts data rows from zero; r + 3 is the row's one-based line in the file.
        EXPECT_EQ(row[1], kTableIds[r]) << "row " << r + 3;
        // Asserted so a longer row stops the test before kLanguageCodes[c - 2] in the messages
        // below indexes past its end.
        ASSERT_EQ(row.size(), 2 + kLanguageCodes.size()) << kTableIds[r];
        EXPECT_EQ(row[0], "Label");
        for (size_t c = 2; c < row.size(); ++c) {
            // Cells start at column 2, so kLanguageCodes[c - 2] names the language of an empty
            // cell.
            EXPECT_FALSE(row[c].empty()) << kTableIds[r] << " in " << kLanguageCodes[c - 2];
            // The table reader drops cells longer than 512 UTF-16 units.
            EXPECT_LT(widen(row[c]).size(), 512u) << kTableIds[r];
        }
    }
}

// The texts the windows rely on, read back through the toolkit's own table reader.
TEST(SkinTable, FixedChineseAndEnglishTexts) {
    // A null text leaves that language unchecked for the id; the last two cases are checked in
    // English only.
    struct Case { const char* id; const char* zh; const char* en; };
    const Case cases[] = {
        {"Label_getversion_info", "正在获取版本信息", "Get version info"},
        {"Button_install_now", "立即安装", "Install"},
        {"Button_install_fast", "快速安装", "Install"},
        {"Button_start_player", "立即体验", "Start"},
        {"Button_install_define", "自定义安装", "Setup path"},
        {"Button_install_back", "返回", "Back"},
        {"browser", "选择路径", "Browse..."},
        {"Label_path_error", "请选择正确的安装路径", "File path error!"},
        {"protocol_accept", "已阅读并同意Velmarok", "Read and agree to ZKPlayer"},
        {"protocol_accept_btn", "许可协议", "Licensing Protocol"},
        {"accept_protocol", "确认接受", "Accept"},
        {"MsgBox_error", "错误", "Error"},
        {"MsgBox_accept_protocol", "必须接受协议才能安装！", "Please accept protocol"},
        {"MsgBox_error_path", "文件路径无效！请重新输入。", "Error file path"},
        {"MsgBox_disk_notEnough", "磁盘空间不足！请保证磁盘空间在8G以上。", "Disk space not enough"},
        {"Label_choice_path", "请选择安装路径", "Please select file path"},
        {"progress_downloading_label", "正在下载", "Downloading"},
        {"progress_downloading_label2", "正在下载", "Downloading"},
        {"progress_install_label", "安装", "Install"},
        {"progress_finish_label", "完成", "Complete"},
        {"Label_installing_waiting", "正在安装, 请稍等~", "Installing, please wait"},
        {"Label_installingapp_waiting", "正在安装", "Installing"},
        {"homepage", "官网：", "Home page:"},
        {"titlename", "Velmarok", "ZKPlayer"},
        {"sure", "确定", "Sure"},
        {"cancel", "取消", "Cancel"},
        {"download_close", "关闭", "Close"},
        {"minimize_tip", "最小化", "Minimize"},
        {"Title_wndTitle", nullptr, "ZKPlayer Installer"},
        {"MsgBox_exit", nullptr, "Do you want to stop the installation?"},
    };
    const std::string bytes = skin_test::skinFile(L"multi_language.tsv");
    ASSERT_FALSE(bytes.empty());
    for (const char* language : {"zh_CN", "en_US"}) {
        ui::StringTable table;
        // Each pass builds a fresh table from the same bytes, picking the column by the widened
        // code.
        ASSERT_TRUE(table.LoadFromMemory(bytes.data(), bytes.size(), widen(language).c_str()));
        // The expected size equals the id count, so the two header rows are not expected to count
        // as entries.
        EXPECT_EQ(table.GetSize(), kTableIds.size());
        const bool zh = std::string(language) == "zh_CN";
        for (const Case& c : cases) {
            const char* want = zh ? c.zh : c.en;
            if (!want) continue;
            const wchar_t* got = table.Get(widen(c.id).c_str());
            // Asserted before a wstring is built from the pointer, so a missing id stops the test
            // instead of reaching that construction.
            ASSERT_NE(got, nullptr) << c.id;
            EXPECT_EQ(std::wstring(got), widen(want)) << c.id << " in " << language;
        }
    }
}

// Start-up loads the archive's table in "zh_CN"; "@" texts of the markup resolve.
TEST(SkinTable, StartUpTableResolvesMarkupIds) {
    skin_test::loadShippedSkin();
    const wchar_t* text = ui::GetString(L"browser");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text), L"选择路径");
}

TEST(SkinBundles, EveryBundleParsesWithAllIds) {
    std::set<std::wstring> expected;
    // The bundles carry "facebook" in place of "facebook_tip" and have no "minimize_tip": 52 − 2 +
    // 1 = 51 ids, which the size check pins.
    for (const auto& id : kTableIds)
        if (id != "facebook_tip" && id != "minimize_tip") expected.insert(widen(id));
    expected.insert(L"facebook");
    ASSERT_EQ(expected.size(), 51u);

    const auto rows = tableRows();
    ASSERT_GT(rows.size(), 2u);
    // Each bundle speaks the language of one table column and carries the same texts.
    const std::pair<const char*, const char*> codes[] = {
        {"cn", "zh_CN"}, {"tw", "zh_TW"}, {"kr", "ko_KR"}, {"vn", "vi_VN"}, {"th", "th_TH"}, {"ru", "ru_RU"},
        {"pt", "pt_PT"}, {"fr", "fr_FR"}, {"jp", "ja_JP"}, {"es", "es_ES"}, {"id", "in_ID"}, {"ar", "ar_IL"},
        {"fa", "fa_IR"}, {"en", "en_US"}, {"de", "de_DE"}, {"tr", "tr_TR"}};
    // Sixteen bundles against nineteen columns; it_IT, ms_MY and uk_UA have no bundle checked
    // here.
    for (const auto& [code, language] : codes) {
        // std::find gives the end for an unknown code, which makes column equal to the header size
        // and fails the assertion below.
        const auto column = std::find(rows[0].begin(), rows[0].end(), language) - rows[0].begin();
        ASSERT_LT(static_cast<size_t>(column), rows[0].size()) << language;
        std::map<std::wstring, std::wstring> tableTexts;
        for (size_t r = 2; r < rows.size(); ++r)
            if (static_cast<size_t>(column) < rows[r].size()) tableTexts[widen(rows[r][1])] = widen(rows[r][column]);
        // The bundle's "facebook" text is expected to equal the table's "facebook_tip".
        tableTexts[L"facebook"] = tableTexts[L"facebook_tip"];

        const std::wstring name = L"language\\downloader_" + widen(code) + L".xml";
        const std::string bytes = skin_test::skinFile(name);
        ASSERT_FALSE(bytes.empty()) << code;
        XmlDocument doc;
        // The bundle's UTF-8 bytes are widened before parsing, so the parser gets UTF-16 text.
        ASSERT_TRUE(doc.loadFromString(widen(bytes))) << code << ": " << testing_support::narrow(doc.error());
        const XmlElement* root = doc.root();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->tagName(), L"StringBundle");
        EXPECT_EQ(root->attribute(L"ver"), L"100");
        std::set<std::wstring> seen;
        for (int i = 0; i < root->childCount(); ++i) {
            const XmlElement* s = root->child(i);
            ASSERT_EQ(s->tagName(), L"String") << code;
            const std::wstring id = s->attribute(L"id");
            EXPECT_FALSE(s->text().empty()) << code << " " << testing_support::narrow(id);
            // insert reports false when the id was already seen in this bundle.
            EXPECT_TRUE(seen.insert(id).second) << "duplicate " << testing_support::narrow(id) << " in " << code;
            // operator[] yields an empty text for an id the table lacks, so such an id fails here
            // after the non-empty check above.
            EXPECT_EQ(s->text(), tableTexts[id]) << code << " " << testing_support::narrow(id)
                                                 << ": run scripts/skin-bundles.py after editing the table";
        }
        // Set equality catches both ids missing from the bundle and ids beyond the expected 51.
        EXPECT_EQ(seen, expected) << code;
    }
}

// The exit box labels its buttons from the Chinese bundle.
TEST(SkinBundles, ChineseYesAndNo) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadFromString(widen(skin_test::skinFile(L"language/downloader_cn.xml"))));
    std::wstring yes, no;
    // An id missing from the bundle leaves its string empty and fails the checks below; if an id
    // repeats, the last one wins.
    for (int i = 0; i < doc.root()->childCount(); ++i) {
        const XmlElement* s = doc.root()->child(i);
        if (s->attribute(L"id") == L"Yes") yes = s->text();
        if (s->attribute(L"id") == L"No") no = s->text();
    }
    EXPECT_EQ(yes, L"是");
    EXPECT_EQ(no, L"否");
}
