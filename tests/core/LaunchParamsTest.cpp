/*
 * Tests three launch parsers. exeBaseName takes a path's last piece without its extension.
 * parseLaunchName splits such a base name at underscores into type, package, openid and click id,
 * and reports whether it is valid. parseCommandLine reads bar-separated key=value pieces into a
 * map with trimmed, lower-cased keys. The parsers share no state, so each test calls them
 * directly.
 */
#include "core/LaunchParams.h"

#include <windows.h>

#include <gtest/gtest.h>

using launch::exeBaseName;
using launch::parseCommandLine;
using launch::parseLaunchName;

// The piece after the last slash of either kind is cut at its last dot, and a name with no slash
// at all gives an empty result.
TEST(ExeBaseName, TakesTheLastPathPieceWithoutItsExtension) {
    EXPECT_EQ(exeBaseName(L"C:\\dl\\zkplayer9_com.orbx.velm.gw_402764_1.exe"), L"zkplayer9_com.orbx.velm.gw_402764_1");
    EXPECT_EQ(exeBaseName(L"/tmp/a_b.c.exe"), L"a_b.c");
    EXPECT_EQ(exeBaseName(L"C:/mixed\\x.exe"), L"x");
    EXPECT_EQ(exeBaseName(L"nopath.exe"), L"");
    EXPECT_EQ(exeBaseName(L""), L"");
    // Without an extension the last "." cuts into the name.
    EXPECT_EQ(exeBaseName(L"C:\\zkplayer9_com.orbx.velm.gw_402764_1"), L"zkplayer9_com.orbx.velm");
}

// One row of the table: the launch name and the valid flag and four fields parseLaunchName must
// return for it.
struct NameCase {
    const wchar_t* name;
    bool valid;
    const wchar_t* type;
    const wchar_t* package;
    const wchar_t* openid;
    const wchar_t* clickId;
};

class LaunchNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(LaunchNameTable, SplitsTheFileName) {
    const NameCase& c = GetParam();
    const launch::LaunchName n = parseLaunchName(c.name);
    EXPECT_EQ(n.valid, c.valid);
    EXPECT_EQ(n.type, c.type);
    EXPECT_EQ(n.package, c.package);
    EXPECT_EQ(n.openid, c.openid);
    EXPECT_EQ(n.clickId, c.clickId);
}

// The first piece is the type, the second the package and the third the openid. Pieces between the
// third and the last are joined with "_" as the click id, and the last piece is dropped. So " _ 9
// _ k1 _ k2 _z" gives "k1_k2", with spaces trimmed from every piece. Three pieces are invalid,
// four are valid with an empty click id, and five empty pieces are still valid. Some package
// pieces come back empty, as the rows for "x" and the shorter second piece show.
INSTANTIATE_TEST_SUITE_P(
    Names, LaunchNameTable,
    ::testing::Values(
        NameCase{L"zkplayer9_com.orbx.velm.gw_402764_abc_def_1", true, L"zkplayer9", L"com.orbx.velm.gw", L"402764", L"abc_def"},
        NameCase{L"zkplayer9_x_77_1", true, L"zkplayer9", L"", L"77", L""},
        NameCase{L"zkplayer9_com.orbx.velm.gw_402764_abc (1)", true, L"zkplayer9", L"com.orbx.velm.gw", L"402764", L""},
        NameCase{L" zkplayer9 _ com.orbx.velm.gw _ 9 _ k1 _ k2 _z", true, L"zkplayer9", L"com.orbx.velm.gw", L"9", L"k1_k2"},
        NameCase{L"zkplayer9__ __", true, L"zkplayer9", L"", L"", L""},
        NameCase{L"zkplayer9_com.orbx.velm.gw_402764", false, L"", L"", L"", L""},
        NameCase{L"", false, L"", L"", L"", L""},
        NameCase{L"____", true, L"", L"", L"", L""},
        NameCase{L"zk_游戏包名_渠道_点击_1", true, L"zk", L"", L"渠道", L"点击"},
        NameCase{L"zk_安装器游戏包名啊_渠道_点击_1", true, L"zk", L"安装器游戏包名啊", L"渠道", L"点击"}));

// Outer quotes are stripped, pieces are trimmed, "APKURL" becomes "apkurl", and the value keeps
// the "=" inside the query string.
TEST(CommandLine, ReadsQuotedPairsSeparatedByBars) {
    auto pairs = parseCommandLine(L"\"name=Velmarok | package=com.orbx.velm.gw|APKURL = https://h/a.apk?x=1\"");
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[L"name"], L"Velmarok");
    EXPECT_EQ(pairs[L"package"], L"com.orbx.velm.gw");
    EXPECT_EQ(pairs[L"apkurl"], L"https://h/a.apk?x=1");  // split at the first "=" only
}

// A piece with no "=" or with an empty key is dropped. The second "a" replaces the first, and " B
// = 3 " is trimmed and lower-cased.
TEST(CommandLine, IgnoresPiecesWithoutKeyAndKeepsTheLastDuplicate) {
    auto pairs = parseCommandLine(L"a=1|novalue|=x|a=2| B = 3 ");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[L"a"], L"2");
    EXPECT_EQ(pairs[L"b"], L"3");
}

// The outer quotes are stripped only from text of at least six characters. The five-character case
// keeps them as part of the key and the value.
TEST(CommandLine, ShortTextKeepsItsQuotes) {
    auto pairs = parseCommandLine(L"\"a=1\"");  // 5 characters: quotes stay
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[L"\"a"], L"1\"");
    auto six = parseCommandLine(L"\"a=12\"");
    EXPECT_EQ(six[L"a"], L"12");
}

// Each input must only return without crashing. This covers empty text, lone quotes, thousands of
// separators, very long pieces, non-Latin text and an embedded NUL.
TEST(LaunchParsing, SurvivesHostileInput) {
    const std::wstring inputs[] = {
        L"", L"\"", L"\"\"", L"\"\"\"\"\"\"", L"|||", L"===", L"|=|=|", L"=|=", std::wstring(5000, L'|'),
        std::wstring(5000, L'='), std::wstring(MAX_PATH * 4, L'_'), std::wstring(MAX_PATH * 4, L'x'),
        L"游戏=安装|包=名", std::wstring(1, L'\0'),
    };
    for (const std::wstring& text : inputs) {
        parseCommandLine(text);
        parseLaunchName(text);
        exeBaseName(text);
    }
    EXPECT_EQ(parseCommandLine(L"游戏=安装|包=名").size(), 2u);
    // Every piece here has an empty key, so nothing is kept.
    EXPECT_TRUE(parseCommandLine(L"|=|=|").empty());
    // A run of n underscores gives n+1 empty pieces. The n-3 pieces between the third and the last
    // are joined by n-4 underscores, so 1040 underscores give 1036.
    EXPECT_EQ(parseLaunchName(std::wstring(MAX_PATH * 4, L'_')).clickId.size(), MAX_PATH * 4 - 4);
}
