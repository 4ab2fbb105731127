// The toolkit's wide string (inline buffer, heap beyond) and string-keyed table.
#include <gtest/gtest.h>

#include <string>

#include "ui/UIString.h"

using ui::CStringPtrMap;
using ui::CWideString;

TEST(CWideString, GrowsOntoTheHeapAndBackWithoutLosingText) {
    // Sixty-three units still fit inline, so the string starts in its inline buffer and the next
    // append moves it to the heap.
    const std::wstring long63(63, L'a');
    CWideString s(long63.c_str());
    EXPECT_EQ(s.GetLength(), 63);
    s += L'b';  // 64 units: no longer fits inline
    EXPECT_EQ(std::wstring(s), long63 + L"b");
    // Appending itself must copy the source text before growing, because growing can move the
    // buffer; 64 + 64 gives the 128 checked below.
    s.Append(s);  // appending itself
    EXPECT_EQ(std::wstring(s), long63 + L"b" + long63 + L"b");
    CWideString moved(std::move(s));
    EXPECT_EQ(moved.GetLength(), 128);
    EXPECT_TRUE(s.IsEmpty());
    // Units 60 to 62 are 'a', unit 63 is the first 'b', and units 64 to 67 are 'a', so the piece
    // is "aaabaaaa".
    moved = moved.Mid(60, 8);  // assigning a piece of itself
    EXPECT_EQ(std::wstring(moved), L"aaabaaaa");
    CWideString copy = moved;
    copy.SetAt(0, L'X');
    EXPECT_EQ(std::wstring(moved), L"aaabaaaa");
    EXPECT_EQ(std::wstring(copy), L"Xaabaaaa");
    // A 300-unit heap string followed by a short assignment checks that the text returns to
    // fitting after a large one.
    copy = CWideString(std::wstring(300, L'z'));
    copy = L"short";
    EXPECT_EQ(std::wstring(copy), L"short");
}

TEST(CWideString, SearchAndEditOperations) {
    CWideString s(L"common\\shadow\\bottom.png");
    EXPECT_EQ(s.Find(L'\\'), 6);
    // The second argument starts the search at index 7, which skips the backslash at 6.
    EXPECT_EQ(s.Find(L'\\', 7), 13);
    EXPECT_EQ(s.Find(L"png"), 21);
    EXPECT_EQ(s.Find(L"PNG"), -1);
    EXPECT_EQ(s.Find(L'x', 100), -1);
    EXPECT_EQ(s.ReverseFind(L'\\'), 13);
    EXPECT_EQ(std::wstring(s.Left(6)), L"common");
    EXPECT_EQ(std::wstring(s.Right(3)), L"png");
    EXPECT_EQ(std::wstring(s.Mid(7, 6)), L"shadow");
    // An out-of-range Mid and a negative Left both give an empty result.
    EXPECT_EQ(std::wstring(s.Mid(50)), L"");
    EXPECT_EQ(std::wstring(s.Left(-1)), L"");
    EXPECT_EQ(s.Replace(L"\\", L"/"), 2);
    EXPECT_EQ(std::wstring(s), L"common/shadow/bottom.png");
    // "common/shadow/bottom.png" has 5 'o' characters, and each one grows by 29 units: 24 + 145 =
    // 169.
    EXPECT_EQ(s.Replace(L"o", L"oooooooooooooooooooooooooooooo"), 5);
    EXPECT_EQ(s.GetLength(), 24 + 5 * 29);
    EXPECT_GT(s.CompareNoCase(L"COMMON"), 0);
    EXPECT_LT(CWideString(L"abc").CompareNoCase(L"ABD"), 0);
    EXPECT_EQ(CWideString(L"Window").CompareNoCase(L"WINDOW"), 0);
    // Equality is case-sensitive, unlike CompareNoCase.
    EXPECT_NE(CWideString(L"Window"), L"WINDOW");
    EXPECT_TRUE(CWideString(L"abc") < CWideString(L"abd"));
    EXPECT_EQ(std::wstring(L"x" + CWideString(L"y") + L"z"), L"xyz");
    CWideString upper(L"MiXeD");
    upper.MakeUpper();
    EXPECT_EQ(std::wstring(upper), L"MIXED");
    EXPECT_TRUE(CWideString(L"name.png").EndsWith(L".png"));
    EXPECT_TRUE(CWideString(L"@browser").StartsWith(L"@"));
    EXPECT_EQ(CWideString(L"abc").GetAt(5), L'\0');
}

TEST(CWideString, FormatHandlesAnyLength) {
    CWideString s;
    // Format returns the count of units written: "42,wide" is 7.
    EXPECT_EQ(s.Format(L"%d,%s", 42, L"wide"), 7);
    EXPECT_EQ(std::wstring(s), L"42,wide");
    const std::wstring big(500, L'q');
    s.Format(L"[%s]", big.c_str());
    EXPECT_EQ(std::wstring(s), L"[" + big + L"]");
}

TEST(CStringPtrMap, InsertSetFindRemoveKeepInsertionOrder) {
    CStringPtrMap map;
    int a = 1, b = 2, c = 3;
    EXPECT_TRUE(map.Insert(L"a", &a));
    // Insert rejects a duplicate key and an empty key.
    EXPECT_FALSE(map.Insert(L"a", &b));
    EXPECT_FALSE(map.Insert(L"", &b));
    EXPECT_TRUE(map.Insert(L"b", &b));
    EXPECT_TRUE(map.Insert(L"c", &c));
    EXPECT_EQ(map.Find(L"a"), &a);
    EXPECT_EQ(map.Find(L"A"), nullptr);
    // Set returns the value it replaced, or nullptr when it appended a new key.
    EXPECT_EQ(map.Set(L"a", &c), &a);
    EXPECT_EQ(map.Set(L"d", &a), nullptr);
    EXPECT_TRUE(map.Remove(L"b"));
    EXPECT_FALSE(map.Remove(L"b"));
    ASSERT_EQ(map.GetSize(), 3);
    // Removing "b" closes the gap, and "a" keeps its first place after Set.
    EXPECT_STREQ(map.GetAt(0), L"a");
    EXPECT_STREQ(map.GetAt(1), L"c");
    EXPECT_STREQ(map.GetAt(2), L"d");
    EXPECT_EQ(map.GetDataAt(0), &c);
    EXPECT_EQ(map.GetAt(3), nullptr);
    map.RemoveAll();
    EXPECT_EQ(map.GetSize(), 0);
}
