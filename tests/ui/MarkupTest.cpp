// The skin's XML reader: accepted syntax, entity decoding, encodings, and the error
// texts with the text at the error position.
#include <gtest/gtest.h>

#include <string>

#include "ui/Markup.h"

using ui::CMarkupDoc;
using ui::CMarkupElement;

namespace {

// One malformed input with the message and location the document must report; the location is the
// input from the failing character on, and it is empty when the failure comes at the end of the
// text.
struct ErrorCase {
    const wchar_t* markup;
    const wchar_t* message;
    const wchar_t* location;
};

// Each case gets a fresh CMarkupDoc, so no error text from an earlier case can leak into the next
// comparison.
TEST(Markup, ReportsEachErrorWithTheTextAtItsPosition) {
    // Spaces around "=" are accepted, so "<Window size = 'x'/>" fails only at the quote and its
    // location starts at 'x'/>. A closing tag may carry nothing after its name, hence "x>". Text
    // is accepted right after a start tag (the Label case fails only at the end of input) but not
    // after a closed child, where another start tag is expected.
    const ErrorCase cases[] = {
        {L"hello <Window/>", L"Expected start tag", L"hello <Window/>"},
        {L"<Window", L"Error parsing element name", L""},
        {L"<Window size>", L"Error while parsing attributes", L">"},
        {L"<Window size = 'x'/>", L"Expected attribute value", L"'x'/>"},
        {L"<Window size=\"12,", L"Error while parsing attribute string", L""},
        {L"<Window size=\"1\" / >", L"Expected start-tag closing", L"/ >"},
        {L"<Window><Label>text", L"Expected end-tag start", L""},
        {L"<HorizontalLayout></VerticalLayout>", L"Unmatched closing tag", L"VerticalLayout>"},
        {L"<Window></Window x>", L"Unmatched closing tag", L"x>"},
        {L"<Window><Label/>text</Window>", L"Expected start tag", L"text</Window>"},
    };
    for (const auto& c : cases) {
        CMarkupDoc doc;
        EXPECT_FALSE(doc.Load(c.markup)) << c.markup;
        EXPECT_FALSE(doc.IsValid()) << c.markup;
        EXPECT_STREQ(c.message, doc.GetLastErrorMessage()) << c.markup;
        EXPECT_STREQ(c.location, doc.GetLastErrorLocation()) << c.markup;
    }
}

// Eighty plain characters fail at the first one, so the whole input would be the location; only
// its first 49 characters are kept.
TEST(Markup, ErrorLocationKeepsFortyNineCharactersAndCopiesCut) {
    const std::wstring tail(80, L'x');
    CMarkupDoc doc;
    ASSERT_FALSE(doc.Load(tail.c_str()));
    EXPECT_STREQ(L"Expected start tag", doc.GetLastErrorMessage());
    EXPECT_EQ(tail.substr(0, 49), doc.GetLastErrorLocation());

    // A buffer of 6 takes 5 characters and the terminator: "Expected start tag" becomes "Expec"
    // and the location becomes "xxxxx".
    wchar_t small[6];
    doc.GetLastErrorMessage(small, 6);
    EXPECT_STREQ(L"Expec", small);
    doc.GetLastErrorLocation(small, 6);
    EXPECT_STREQ(L"xxxxx", small);
}

// Everything skipped here must leave no node: the XML declaration, CRLF line ends, comments before
// the root and between children, and spaces before the ">" of closing tags or after "</".
TEST(Markup, SkipsDeclarationAndCommentsAndKeepsElementAndAttributeOrder) {
    CMarkupDoc doc;
    ASSERT_TRUE(doc.Load(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                         L"<!-- the window -->\n"
                         L"<Window size=\"400,300\" caption=\"0,0,0,32\">\n"
                         L"  <Font id=\"0\" name=\"Arial\"/>\n"
                         L"  <!-- between elements -->\n"
                         L"  <VerticalLayout><Label text=\"a\"/><Button/></VerticalLayout >\n"
                         L"</ Window >"))
        << doc.GetLastErrorMessage();
    CMarkupElement root = doc.GetRoot();
    ASSERT_TRUE(root.IsValid());
    EXPECT_STREQ(L"Window", root.GetName());
    // Attributes keep source order, so index 0 is size and index 1 is caption; lookup by index and
    // lookup by name read the same record.
    ASSERT_EQ(2, root.GetAttributeCount());
    EXPECT_STREQ(L"size", root.GetAttributeName(0));
    EXPECT_STREQ(L"400,300", root.GetAttributeValue(0));
    EXPECT_STREQ(L"caption", root.GetAttributeName(1));
    EXPECT_STREQ(L"0,0,0,32", root.GetAttributeValue(L"caption"));
    EXPECT_EQ(nullptr, root.GetAttributeValue(L"Caption"));  // names compare case-sensitively

    // GetChild returns only the first child; later ones are reached with GetSibling, and the
    // comment between Font and VerticalLayout is not among them.
    CMarkupElement font = root.GetChild();
    EXPECT_STREQ(L"Font", font.GetName());
    CMarkupElement layout = font.GetSibling();
    EXPECT_STREQ(L"VerticalLayout", layout.GetName());
    // VerticalLayout is the root's last child, so its sibling is an invalid element rather than a
    // null pointer.
    EXPECT_FALSE(layout.GetSibling().IsValid());
    EXPECT_FALSE(layout.HasAttributes());
    ASSERT_TRUE(layout.HasChildren());
    EXPECT_STREQ(L"Label", layout.GetChild().GetName());
    EXPECT_STREQ(L"Button", layout.GetChild().GetSibling().GetName());
    // GetParent leads from a child back to its element, and above the root it yields an invalid
    // element.
    EXPECT_STREQ(L"VerticalLayout", layout.GetChild().GetParent().GetName());
    EXPECT_FALSE(root.GetParent().IsValid());
}

TEST(Markup, DecodesEntitiesAndKeepsSingleQuotesInsideDoubleQuotedValues) {
    CMarkupDoc doc;
    // In a, each &apos; must turn into a single quote inside the double-quoted value, giving
    // exactly b's text. The text content "t &amp; u" is accepted alongside the attributes.
    ASSERT_TRUE(doc.Load(L"<Window a=\"file=&apos;x.png&apos; source=&apos;0,0,8,8&apos;\""
                         L" b=\"file='x.png' source='0,0,8,8'\""
                         L" c=\"&lt;b&gt; &amp; &quot;q&quot; &amp;amp; &copy; &\">t &amp; u</Window>"));
    CMarkupElement root = doc.GetRoot();
    EXPECT_STREQ(L"file='x.png' source='0,0,8,8'", root.GetAttributeValue(L"a"));
    EXPECT_STREQ(root.GetAttributeValue(L"a"), root.GetAttributeValue(L"b"));
    // &amp;amp; is decoded once, to &amp;; the unknown &copy; and the bare trailing & stay as
    // written instead of failing the load.
    EXPECT_STREQ(L"<b> & \"q\" &amp; &copy; &", root.GetAttributeValue(L"c"));
}

// The buffer form copies at most size-1 characters and terminates them, so common/scrollbar.xml in
// 10 characters becomes common/sc. An empty value still returns true, so only the return value
// tells a missing attribute from an empty one.
TEST(Markup, AttributeLookupCopiesIntoTheCallersBuffer) {
    CMarkupDoc doc;
    ASSERT_TRUE(doc.Load(L"<Include source=\"common/scrollbar.xml\" count=\"2\" empty=\"\"/>"));
    CMarkupElement root = doc.GetRoot();
    wchar_t buffer[10];
    ASSERT_TRUE(root.GetAttributeValue(L"source", buffer, 10));
    EXPECT_STREQ(L"common/sc", buffer);
    ASSERT_TRUE(root.GetAttributeValue(L"empty", buffer, 10));
    EXPECT_STREQ(L"", buffer);
    EXPECT_FALSE(root.GetAttributeValue(L"missing", buffer, 10));
}

TEST(Markup, SeesOnlyTheFirstSixtyFourAttributes) {
    std::wstring markup = L"<Control";
    // Seventy attributes, a0 to a69, each with its own index as its value.
    for (int i = 0; i < 70; ++i) markup += L" a" + std::to_wstring(i) + L"=\"" + std::to_wstring(i) + L"\"";
    markup += L"/>";
    CMarkupDoc doc;
    ASSERT_TRUE(doc.Load(markup.c_str()));
    CMarkupElement root = doc.GetRoot();
    // The first 64 are kept and the rest are dropped without failing the load: a63 is present, a64
    // is not.
    EXPECT_EQ(64, root.GetAttributeCount());
    EXPECT_STREQ(L"63", root.GetAttributeValue(L"a63"));
    EXPECT_EQ(nullptr, root.GetAttributeValue(L"a64"));
}

TEST(Markup, ReadsUtf8Utf16AndAnsiBytes) {
    // The bytes start with the UTF-8 byte-order mark; the decoded attribute must be the one wide
    // character the expectation names.
    const std::string utf8 = "\xEF\xBB\xBF<Label text=\"\xE4\xB8\xAD\"/>";
    CMarkupDoc doc;
    ASSERT_TRUE(doc.LoadFromMem(reinterpret_cast<const BYTE*>(utf8.data()), static_cast<DWORD>(utf8.size()),
                                CMarkupDoc::kUtf8));
    EXPECT_STREQ(L"\x4E2D", doc.GetRoot().GetAttributeValue(L"text"));

    const std::wstring text = L"<Label text=\"\x4E2D\"/>";
    std::string le = "\xFF\xFE";
    std::string be = "\xFE\xFF";
    // Each wide character becomes two bytes, low byte first after FF FE and high byte first after
    // FE FF, so both byte orders go through the same kUnicode flag.
    for (wchar_t ch : text) {
        le += static_cast<char>(ch & 0xFF);
        le += static_cast<char>(ch >> 8);
        be += static_cast<char>(ch >> 8);
        be += static_cast<char>(ch & 0xFF);
    }
    for (const std::string& bytes : {le, be}) {
        ASSERT_TRUE(doc.LoadFromMem(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                                    CMarkupDoc::kUnicode));
        EXPECT_STREQ(L"\x4E2D", doc.GetRoot().GetAttributeValue(L"text"));
    }
    // UTF-16 without its mark cannot be told from other encodings.
    const std::string bare = le.substr(2);
    EXPECT_FALSE(doc.LoadFromMem(reinterpret_cast<const BYTE*>(bare.data()), static_cast<DWORD>(bare.size()),
                                 CMarkupDoc::kUnicode));

    const std::string ansi = "<Label text=\"abc\"/>";
    ASSERT_TRUE(doc.LoadFromMem(reinterpret_cast<const BYTE*>(ansi.data()), static_cast<DWORD>(ansi.size()),
                                CMarkupDoc::kAnsi));
    EXPECT_STREQ(L"abc", doc.GetRoot().GetAttributeValue(L"text"));
}

TEST(Markup, WhitespaceRunsCollapseOnlyWhenNotPreserved) {
    CMarkupDoc doc;
    ASSERT_TRUE(doc.Load(L"<A v=\"a   b\"/>"));
    EXPECT_STREQ(L"a   b", doc.GetRoot().GetAttributeValue(L"v"));
    // SetPreserveWhitespace(false) holds for the following Load on the same document, where the
    // three spaces of "a   b" collapse to one.
    doc.SetPreserveWhitespace(false);
    ASSERT_TRUE(doc.Load(L"<A v=\"a   b\"/>"));
    EXPECT_STREQ(L"a b", doc.GetRoot().GetAttributeValue(L"v"));
}

// The 100000 open tags must end in the nesting error rather than a crash, while 200 balanced
// levels load, so the depth limit lies between the two.
TEST(Markup, RefusesNestingDeeperThanItsLimitInsteadOfOverflowing) {
    std::wstring markup;
    for (int i = 0; i < 100000; ++i) markup += L"<a>";
    CMarkupDoc doc;
    EXPECT_FALSE(doc.Load(markup.c_str()));
    EXPECT_STREQ(L"Elements nested too deeply", doc.GetLastErrorMessage());

    markup.clear();
    for (int i = 0; i < 200; ++i) markup += L"<a>";
    for (int i = 0; i < 200; ++i) markup += L"</a>";
    EXPECT_TRUE(doc.Load(markup.c_str()));
}

}  // namespace
