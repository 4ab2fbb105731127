/*
 * Walks DER bytes in place: nextElement takes one tag-length-value element off the front of a
 * buffer view, and everything else is built on it. readTstInfo descends through a timestamp's
 * TSTInfo in field order, checking each tag. It returns the imprint's algorithm and hash as views
 * into the caller's bytes, plus the genTime split by parseGeneralizedTime.
 */
#include "core/DerReader.h"

namespace signature::der {

bool nextElement(Der& in, std::uint8_t& tag, Der& contents) {
    if (in.size < 2) return false;
    // Short form: the second byte is the length itself, so 04 05 ... gives header 2 and length 5.
    std::size_t length = in.data[1], header = 2;
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        // Long form: the low seven bits count the length bytes. Zero (indefinite length) and more
        // than four are refused. Example: 82 01 00 gives count 2, length 256 and header 4.
        if (count == 0 || count > 4 || in.size < 2 + count) return false;
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | in.data[2 + i];
        header += count;
    }
    // This subtracts rather than adding header and length, so a huge claimed length cannot wrap
    // around; header never exceeds in.size after the checks above.
    if (in.size - header < length) return false;
    tag = in.data[0];
    contents = {in.data + header, length};
    in.data += header + length;
    in.size -= header + length;
    return true;
}

std::size_t elementSize(const std::uint8_t* bytes, std::size_t size) {
    Der in{bytes, size}, contents;
    std::uint8_t tag = 0;
    if (!nextElement(in, tag, contents)) return 0;
    return size - in.size;
}

bool parseGeneralizedTime(const Der& text, CalendarTime& when) {
    // Fourteen digits plus the final Z need at least 15 bytes; any fraction between them is
    // accepted but neither read nor checked.
    if (text.size < 15 || text.data[text.size - 1] != 'Z') return false;
    for (std::size_t i = 0; i < 14; ++i) {
        if (text.data[i] < '0' || text.data[i] > '9') return false;
    }
    auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (text.data[i] - '0');
        return value;
    };
    when.year = number(0, 4);
    when.month = number(4, 2);
    when.day = number(6, 2);
    when.hour = number(8, 2);
    when.minute = number(10, 2);
    when.second = number(12, 2);
    return true;
}

bool readTstInfo(const std::uint8_t* data, std::size_t size, Der& imprintAlgorithm, Der& imprintHash,
                 CalendarTime& when) {
    Der all{data, size}, info, field, algorithm, unused;
    std::uint8_t tag = 0;
    // Tags follow DER: 0x30 SEQUENCE, 0x02 INTEGER, 0x06 OID, 0x04 OCTET STRING, 0x18
    // GeneralizedTime. Fields after genTime are not looked at.
    if (!nextElement(all, tag, info) || tag != 0x30) return false;
    if (!nextElement(info, tag, field) || tag != 0x02) return false;   // version
    if (!nextElement(info, tag, field) || tag != 0x06) return false;   // policy
    if (!nextElement(info, tag, field) || tag != 0x30) return false;   // messageImprint
    Der imprint = field;
    // Only the algorithm's OID is taken; any parameters after it inside the AlgorithmIdentifier
    // are skipped.
    if (!nextElement(imprint, tag, algorithm) || tag != 0x30) return false;
    if (!nextElement(algorithm, tag, imprintAlgorithm) || tag != 0x06) return false;
    if (!nextElement(imprint, tag, imprintHash) || tag != 0x04) return false;
    if (!nextElement(info, tag, unused) || tag != 0x02) return false;  // serial number
    if (!nextElement(info, tag, field) || tag != 0x18) return false;   // genTime
    return parseGeneralizedTime(field, when);
}

std::vector<std::uint8_t> innerContent(const std::vector<std::uint8_t>& content) {
    if (content.empty() || content[0] != 0x04) return content;
    Der all{content.data(), content.size()}, octets;
    std::uint8_t tag = 0;
    // The content is only unwrapped when the whole buffer is exactly one OCTET STRING; bytes left
    // after it mean it was no wrapper, so the content comes back as it was.
    if (!nextElement(all, tag, octets) || all.size != 0) return content;
    return std::vector<std::uint8_t>(octets.data, octets.data + octets.size);
}

}  // namespace signature::der
