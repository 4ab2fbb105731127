// The skin's markup documents (from the archive or the "skin" folder beside the
// executable). Input: one byte choosing the encoding (UTF-8, UTF-16 with its mark, the
// code page), then the document's bytes.
#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "FuzzSupport.h"
#include "ui/Markup.h"

namespace {

void walk(const ui::CMarkupElement& first, int depth) {
    // Recursion depth may reach one past kMaxDepth and no further.
    FUZZ_CHECK(depth <= ui::CMarkupDoc::kMaxDepth + 1);
    int siblings = 0;
    // The sibling count stops at 100000, so a loop in the sibling links ends the walk instead of
    // hanging it.
    for (ui::CMarkupElement e = first; e.IsValid() && siblings < 100000; e = e.GetSibling(), ++siblings) {
        FUZZ_CHECK(e.GetName() != nullptr);
        const int count = e.GetAttributeCount();
        FUZZ_CHECK(count >= 0 && count <= ui::CMarkupElement::kMaxAttributes);
        for (int i = 0; i < count; ++i) {
            const wchar_t* name = e.GetAttributeName(i);
            FUZZ_CHECK(name != nullptr && e.GetAttributeValue(i) != nullptr);
            wchar_t buffer[8];
            // However long the attribute, a value read into the eight-unit buffer must be
            // terminated inside it.
            if (e.GetAttributeValue(name, buffer, 8)) FUZZ_CHECK(std::wcslen(buffer) < 8);
        }
        // Index count is one past the last attribute and must give an empty name; a null name must
        // give a null value.
        FUZZ_CHECK(std::wcscmp(e.GetAttributeName(count), L"") == 0 && e.GetAttributeValue(nullptr) == nullptr);
        if (e.HasChildren()) {
            // The first child must lead back to a valid parent.
            FUZZ_CHECK(e.GetChild().GetParent().IsValid());
            walk(e.GetChild(), depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks both the encoding, by its value mod 3, and through its top bit whether
    // whitespace is kept: 0x81 gives encoding 0 with whitespace dropped.
    const int encoding = data[0] % 3;
    ui::CMarkupDoc doc;
    doc.SetPreserveWhitespace((data[0] & 0x80) == 0);
    const bool loaded = doc.LoadFromMem(data + 1, static_cast<DWORD>(size - 1), encoding);
    // The load result and IsValid must agree, and the error texts must fit their limits whether or
    // not loading succeeded.
    FUZZ_CHECK(loaded == doc.IsValid());
    FUZZ_CHECK(std::wcslen(doc.GetLastErrorMessage()) < ui::CMarkupDoc::kMaxErrorMessage);
    FUZZ_CHECK(std::wcslen(doc.GetLastErrorLocation()) < ui::CMarkupDoc::kMaxErrorLocation);
    if (loaded) walk(doc.GetRoot(), 0);
    return 0;
}
