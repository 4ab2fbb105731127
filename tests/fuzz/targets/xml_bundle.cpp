// The language bundles' XML, read as the installer reads a bundle: the bytes up to the
// first zero as UTF-8, then the element tree; and the lenient parser's own navigation.
// Input: the bundle's bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/TextCodec.h"
#include "platform/XmlDocument.h"
#include "platform/XmlParser.h"

namespace {

// Visits the tree without recursion limits of its own making: depth is bounded by the
// parser, so a deep document must not crash the walk either.
std::size_t walk(const XmlElement& element, int depth) {
    FUZZ_CHECK(depth < 100000);
    std::size_t count = 1;
    (void)element.attribute(L"id");
    for (const auto& [name, value] : element.attributes()) FUZZ_CHECK(!name.empty());
    for (int i = 0; i < element.childCount(); ++i) {
        const XmlElement* child = element.child(i);
        FUZZ_CHECK(child != nullptr);
        if (depth < 200) count += walk(*child, depth + 1);
    }
    FUZZ_CHECK(element.child(-1) == nullptr && element.child(element.childCount()) == nullptr);
    return count;
}

void navigate(XmlParser& parser, int depth) {
    int siblings = 0;
    while (parser.nextElement() && siblings++ < 1000) {
        (void)parser.elementName();
        (void)parser.attributeName(0);
        (void)parser.attributeValue(L"id");
        (void)parser.elementText();
        for (const auto& attribute : parser.allAttributes()) (void)attribute;
        if (depth < 64 && parser.enterElement()) {
            navigate(parser, depth + 1);
            FUZZ_CHECK(parser.leaveElement());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = codec::fromUtf8(std::string(bytes.c_str()));

    XmlDocument document;
    const bool loaded = document.loadFromString(text);
    FUZZ_CHECK(loaded == (document.root() != nullptr));
    FUZZ_CHECK(loaded == document.error().empty());
    if (loaded) walk(*document.root(), 0);

    XmlParser parser;
    const bool wellFormed = parser.parse(text);
    FUZZ_CHECK(wellFormed == parser.result().empty());
    navigate(parser, 0);
    parser.resetPosition();
    (void)XmlParser::decodeEntities(text.data(), text.size());
    return 0;
}
