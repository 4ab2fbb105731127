// The time-stamp token's TSTInfo, read by the program's own DER walk (the system decodes
// the rest of the signature). Input: the token's content, bare or in its OCTET STRING.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "core/DerReader.h"

namespace {

using signature::der::Der;

bool inside(const Der& part, const std::uint8_t* begin, std::size_t size) {
    return part.size == 0 || (part.data >= begin && part.data + part.size <= begin + size);
}

// Every element of a nested walk lies inside its parent; the walk always ends.
void walk(Der in, int depth) {
    const Der whole = in;
    std::uint8_t tag = 0;
    Der contents;
    while (signature::der::nextElement(in, tag, contents)) {
        FUZZ_CHECK(inside(contents, whole.data, whole.size) && in.size < whole.size);
        if ((tag & 0x20) != 0 && depth < 32) walk(contents, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> content = signature::der::innerContent(std::vector<std::uint8_t>(data, data + size));
    FUZZ_CHECK(content.size() <= size);
    walk(Der{content.data(), content.size()}, 0);

    Der algorithm, hash;
    signature::der::CalendarTime when;
    if (signature::der::readTstInfo(content.data(), content.size(), algorithm, hash, when)) {
        FUZZ_CHECK(inside(algorithm, content.data(), content.size()) && inside(hash, content.data(), content.size()));
        FUZZ_CHECK(when.year >= 0 && when.year <= 9999 && when.month <= 99 && when.day <= 99 && when.hour <= 99 &&
                   when.minute <= 99 && when.second <= 99);
    }
    const std::size_t element = signature::der::elementSize(data, size);
    FUZZ_CHECK(element <= size);
    return 0;
}
