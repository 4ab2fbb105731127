// The lenient XML parser and the element tree built on it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/XmlDocument.h"
#include "platform/XmlParser.h"

namespace {

// When ok is true, result is the empty string.
struct ParseCase {
    const wchar_t* text;
    bool ok;
    const wchar_t* result;
};

// Visits every element below the current level; returns how many there were.
int walk(XmlParser& parser) {
    int count = 0;
    while (parser.nextElement()) {
        ++count;
        EXPECT_FALSE(parser.elementName().empty());
        // The text and attributes are read only to exercise them; the attribute loop ends at the
        // first empty name.
        parser.elementText();
        for (int i = 0; !parser.attributeName(i).empty(); ++i) parser.attributeValue(parser.attributeName(i));
        parser.enterElement();
        count += walk(parser);
        parser.leaveElement();
    }
    return count;
}

}  // namespace

// Offsets are character positions from 0. In "<a>1 < 2</a>" the '<' is at 5, and the blank at 6 is
// the character rejected as a tag name character.
TEST(XmlParser, WellFormednessAndTheFirstProblemFound) {
    const ParseCase cases[] = {
        {L"<a/>", true, L""},
        {L"<?xml version=\"1.0\"?>\r\n<!DOCTYPE a [<!ENTITY x \"y\">]>\r\n<!-- c --><a>t</a>\r\n", true, L""},
        {L"", false, L"Empty document"},
        {L"  \r\n ", false, L"No root element"},
        {L"just text", false, L"No root element"},
        {L"<a></a><b/>", false, L"Root element has sibling"},
        {L"<a><b></a>", false, L"End tag 'a' at offset 7 does not match start tag 'b' at offset 3"},
        {L"<a><b>", false, L"Element 'b' at offset 3 not ended"},
        {L"<a></b></a>", false, L"No start tag for end tag 'b' at offset 3"},
        {L"<a>1 < 2</a>", false, L"Incorrect tag name character at offset 6"},
        {L"<a><!x></a>", false, L"Incorrect ! tag at offset 5"},
        {L"<a><!-x--></a>", false, L"Incorrect comment tag at offset 6"},
        {L"<a><![x[y]]></a>", false, L"Incorrect tag at offset 6"},
        {L"<a><b x='1'", false, L"Element tag at offset 3 unterminated"},
        {L"<a></a", false, L"Element end tag at offset 3 unterminated"},
        {L"<a><![CDATA[x</a>", false, L"CDATA Section at offset 3 unterminated"},
        {L"<a><?pi </a>", false, L"Processing instruction at offset 3 unterminated"},
        {L"<a><!-- x </a>", false, L"Comment at offset 3 unterminated"},
        {L"<!DOCTYPE a [<!ENTITY x 'y'>", false, L"Doctype at offset 0 unterminated"},
        {L"<a><!ELEMENT a", false, L"tag at offset 3 unterminated"},
        // Only the first problem is kept.
        {L"<a></x><b></a>", false, L"No start tag for end tag 'x' at offset 3"},
        // A ">" inside a quoted value does not end the tag; a quote not after "=" opens nothing.
        {L"<a x=\"1>2\" y = '>'>t</a>", true, L""},
        {L"<a x\"=1>t</a>", true, L""},
    };
    // A fresh parser per case keeps no result from an earlier text.
    for (const auto& c : cases) {
        XmlParser parser;
        EXPECT_EQ(parser.parse(c.text), c.ok) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(parser.result(), c.result) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(XmlParser, RepairsBadNestingByMovingChildrenOfUnendedElementsUp) {
    XmlParser parser;
    // Parsing reports the problem, yet the repaired tree can still be walked.
    EXPECT_FALSE(parser.parse(L"<r><a><x/><b><y/></r>"));
    // a and b are unended: their children follow them as siblings under r.
    ASSERT_TRUE(parser.nextElement());
    ASSERT_TRUE(parser.enterElement());
    std::wstring order;
    while (parser.nextElement()) {
        order += parser.elementName();
        parser.enterElement();
        EXPECT_FALSE(parser.nextElement()) << "unended elements keep no children";
        parser.leaveElement();
    }
    EXPECT_EQ(order, L"axby");
}

TEST(XmlParser, SelfClosingTagsAndNavigationByName) {
    XmlParser parser;
    ASSERT_TRUE(parser.parse(L"<r><a/><b x='1'/><c x=1/></c><d /><b n='2'>t</b></r>"));
    ASSERT_TRUE(parser.nextElement(L"r"));
    ASSERT_TRUE(parser.enterElement());
    ASSERT_TRUE(parser.nextElement(L"b"));
    EXPECT_EQ(parser.attributeValue(L"x"), L"1");
    EXPECT_EQ(parser.elementText(), L"");
    // "<c x=1/>" is not self-closing: the "/" belongs to the unquoted value.
    ASSERT_TRUE(parser.nextElement(L"c"));
    EXPECT_EQ(parser.attributeValue(L"x"), L"1/");
    // Only the part of the wanted name before " =/[]" counts.
    ASSERT_TRUE(parser.nextElement(L"b[2]"));
    EXPECT_EQ(parser.attributeValue(L"n"), L"2");
    EXPECT_EQ(parser.elementText(), L"t");
    EXPECT_FALSE(parser.nextElement(L"b"));  // stays put
    EXPECT_EQ(parser.attributeValue(L"n"), L"2");
    EXPECT_FALSE(parser.nextElement(L"bb"));
    ASSERT_TRUE(parser.leaveElement());
    EXPECT_EQ(parser.elementName(), L"r");
    // At the top level there is nothing to leave, so leaveElement fails.
    EXPECT_FALSE(parser.leaveElement());
    // The root r has no sibling.
    EXPECT_FALSE(parser.nextElement());
}

TEST(XmlParser, AttributesQuotedUnquotedAndDecoded) {
    XmlParser parser;
    // "flag" has no value, and a quoted name like "odd name" is accepted as an attribute name.
    ASSERT_TRUE(parser.parse(L"<String id='x' b=\"a &amp; &quot;q&quot;\" c=plain flag \"odd name\"='v' id='second'>t</String>"));
    ASSERT_TRUE(parser.nextElement());
    EXPECT_EQ(parser.attributeName(0), L"id");
    EXPECT_EQ(parser.attributeName(1), L"b");
    EXPECT_EQ(parser.attributeName(2), L"c");
    EXPECT_EQ(parser.attributeName(3), L"flag");
    EXPECT_EQ(parser.attributeName(4), L"odd name");
    // Six attributes give indices 0 to 5, the duplicate id being at 5. Index 6 and negative
    // indices give "".
    EXPECT_EQ(parser.attributeName(6), L"");
    EXPECT_EQ(parser.attributeName(-1), L"");
    EXPECT_EQ(parser.attributeValue(L"id"), L"x");  // the first of that name
    EXPECT_EQ(parser.attributeValue(L"b"), L"a & \"q\"");
    EXPECT_EQ(parser.attributeValue(L"c"), L"plain");
    EXPECT_EQ(parser.attributeValue(L"flag"), L"");
    EXPECT_EQ(parser.attributeValue(L"ID"), L"");  // names are case-sensitive
    EXPECT_EQ(parser.attributeValue(L"missing"), L"");
}

TEST(XmlParser, EntityDecoding) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"&lt;u #666666&gt;license&lt;/u&gt;", L"<u #666666>license</u>"},
        {L"a &unknown; b", L"a &unknown; b"},
        {L"&#65;&#x41;", L"AA"},
        {L"&#X41;", L"&#X41;"},
        {L"&#0;", L"&#0;"},
        {L"&#;&#x;&#6a;", L"&#;&#x;&#6a;"},
        {L"&#x4E2D;&#20013;", L"\u4E2D\u4E2D"},
        {L"&#x1F600;", L"\U0001F600"},                       // beyond one UTF-16 unit: a surrogate pair
        {L"&#x110000;&#12345678;", L"&#x110000;&#12345678;"},  // ";" too far
        {L"&apos;&quot;&amp;amp;&AMP;", L"'\"&amp;&AMP;"},
        {L"tail &", L"tail &"},
        {L"&#6", L"&#6"},
    };
    for (const auto& c : cases) {
        const std::wstring in(c.in);
        EXPECT_EQ(XmlParser::decodeEntities(in.data(), in.size()), c.out) << testing::PrintToString(in);
    }
}

TEST(XmlParser, ElementTextWithCDataCommentsAndChildren) {
    const struct {
        const wchar_t* doc;
        const wchar_t* text;
    } cases[] = {
        {L"<a>x<![CDATA[<y>&amp;]]>z</a>", L"x<y>&amp;z"},
        {L"<a>t<b/></a>", L""},
        {L"<a/>", L""},
        {L"<a>1 &lt; 2<!-- no --><?pi x?>\r\n  <![CDATA[ ]]></a>", L"1 < 2 "},
        {L"<a>  </a>", L"  "},
        {L"<a></a>", L""},
    };
    for (const auto& c : cases) {
        XmlParser parser;
        ASSERT_TRUE(parser.parse(c.doc)) << testing::PrintToString(std::wstring(c.doc));
        ASSERT_TRUE(parser.nextElement());
        EXPECT_EQ(parser.elementText(), c.text) << testing::PrintToString(std::wstring(c.doc));
    }
}

TEST(XmlDocument, BuildsTheTreeOfALanguageBundle) {
    XmlDocument doc;
    // A leading byte-order mark is accepted before the declaration.
    ASSERT_TRUE(doc.loadFromString(
        L"\xFEFF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        L"<Language lang='en'>\r\n"
        L"  <String id=\"license\">&lt;u #666666&gt;license&lt;/u&gt;</String>\r\n"
        L"  <String id='empty'></String>\r\n"
        L"  <Group><String id='inner'>deep</String></Group>\r\n"
        L"</Language>\r\n")) << testing::PrintToString(doc.error());
    const XmlElement* root = doc.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tagName(), L"Language");
    EXPECT_EQ(root->attribute(L"lang"), L"en");
    EXPECT_EQ(root->text(), L"");
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(0)->attribute(L"id"), L"license");
    EXPECT_EQ(root->child(0)->text(), L"<u #666666>license</u>");
    EXPECT_EQ(root->child(1)->text(), L"");
    ASSERT_EQ(root->child(2)->childCount(), 1);
    EXPECT_EQ(root->child(2)->child(0)->text(), L"deep");
    // Out-of-range indices on either side give nullptr.
    EXPECT_EQ(root->child(3), nullptr);
    EXPECT_EQ(root->child(-1), nullptr);
    EXPECT_EQ(root->child(0)->attribute(L"nope"), L"");

    // A failed load keeps no tree.
    EXPECT_FALSE(doc.loadFromString(L"<a></a><b/>"));
    EXPECT_EQ(doc.root(), nullptr);
    EXPECT_EQ(doc.error(), L"Root element has sibling");
    EXPECT_FALSE(doc.loadFromString(L""));
    EXPECT_FALSE(doc.loadFromString(L"<a><b></a>"));
    EXPECT_EQ(doc.root(), nullptr);

    ASSERT_TRUE(doc.loadFromString(L"<r><s id='' id='b' k=\"1\" k='2'/></r>"));
    EXPECT_EQ(doc.root()->child(0)->attribute(L"id"), L"");  // the first occurrence wins
    EXPECT_EQ(doc.root()->child(0)->attribute(L"k"), L"1");
}

// Deep nesting (closed and unclosed) and huge tags must neither exhaust the stack nor go
// quadratic.
TEST(XmlParser, DeepNestingAndHugeTagsStayIterativeAndLinear) {
    // 200000 levels is far deeper than recursion could go, and a quadratic step would take too
    // long at this size.
    const int depth = 200000;
    std::wstring open, close;
    for (int i = 0; i < depth; ++i) open += L"<a>";
    for (int i = 0; i < depth; ++i) close += L"</a>";

    XmlDocument doc;
    ASSERT_TRUE(doc.loadFromString(open + L"x" + close));
    const XmlElement* e = doc.root();
    int levels = 1;
    while (e->childCount() == 1) {
        e = e->child(0);
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(e->text(), L"x");

    XmlParser parser;
    EXPECT_FALSE(parser.parse(open));
    // Each "<a>" is 3 characters, so the innermost start tag sits at 3 × 199999 = 599997. That
    // innermost unended element is the one reported.
    EXPECT_EQ(parser.result(), L"Element 'a' at offset " + std::to_wstring(3 * (depth - 1)) + L" not ended");
    EXPECT_FALSE(parser.parse(L"<r>" + open + L"</r>"));
    // The unended a elements are moved up as siblings under r: one r plus 200000 a elements.
    EXPECT_EQ(walk(parser), depth + 1);
    // One start tag with a great many attributes stays linear too.
    std::wstring many = L"<a";
    for (int i = 0; i < depth; ++i) many += L" n" + std::to_wstring(i) + L"='v'";
    ASSERT_TRUE(doc.loadFromString(many + L"/>"));
    // Every one of the 200000 distinct attributes is kept.
    EXPECT_EQ(doc.root()->attributes().size(), static_cast<size_t>(depth));
    std::wstring stray;
    for (int i = 0; i < depth; ++i) stray += L"</b>";
    // Stray end tags after unended start tags must still finish; only the failure is checked.
    EXPECT_FALSE(parser.parse(open + stray));
}

// Random input never crashes the parser, and parse() succeeds exactly when no problem was
// recorded.
TEST(XmlParser, RandomGarbageNeverCrashes) {
    static const wchar_t* const kPieces[] = {
        L"<", L">", L"/", L"a", L"b", L"String", L" ", L"\r\n", L"=", L"'", L"\"", L"!", L"-", L"--", L"?",
        L"[", L"]", L"]]>", L"<![CDATA[", L"<!--", L"-->", L"<!DOCTYPE", L"<!E", L"&", L"&#", L"&#x", L";",
        L"&lt;", L"<a>", L"</a>", L"<b/>", L"</b>", L"x=", L"\x4E2D", L"\xD800", L"\\", L"1", L"f",
    };
    // A fixed seed replays the same inputs on every run, so a failure can be reproduced.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> piece(0, static_cast<int>(std::size(kPieces)) - 1);
    std::uniform_int_distribution<int> length(0, 60);
    for (int round = 0; round < 20000; ++round) {
        std::wstring text;
        const int n = length(random);
        for (int i = 0; i < n; ++i) text += kPieces[piece(random)];
        // Every seventh input is wrapped in a root element, so that well-formed documents also
        // come up.
        if (round % 7 == 0) text = L"<r>" + text + L"</r>";

        XmlParser parser;
        const bool ok = parser.parse(text);
        // parse succeeds exactly when result is empty.
        ASSERT_EQ(ok, parser.result().empty()) << testing::PrintToString(text);
        walk(parser);
        XmlDocument doc;
        // XmlDocument accepts exactly the texts the parser accepts, and it has a root only then.
        ASSERT_EQ(doc.loadFromString(text), ok);
        EXPECT_EQ(doc.root() != nullptr, ok);
    }
}
