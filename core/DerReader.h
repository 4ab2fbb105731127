// The few DER reads the signature checks make themselves: plain byte walking with no
// system calls, so every length the signature claims is judged against what is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace signature::der {

// One DER element's contents, or what is left of a buffer.
struct Der {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Takes the element at the start of in: its tag and contents; in moves past it. False,
// and in unchanged, when the header is malformed or claims more bytes than in holds.
bool nextElement(Der& in, std::uint8_t& tag, Der& contents);

// The size of the element at the start of bytes, its header included; 0 when the header
// is malformed or the element would not fit in size bytes.
std::size_t elementSize(const std::uint8_t* bytes, std::size_t size);

// A GeneralizedTime "YYYYMMDDHHMMSS[.f...]Z" split into its fields (not range-checked:
// the caller's calendar conversion refuses impossible dates).
struct CalendarTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool parseGeneralizedTime(const Der& text, CalendarTime& when);

// TSTInfo: version, policy, messageImprint {algorithm, hash}, serial number, genTime, ...
// imprintAlgorithm holds the algorithm's OID contents.
bool readTstInfo(const std::uint8_t* data, std::size_t size, Der& imprintAlgorithm, Der& imprintHash,
                 CalendarTime& when);

// The TSTInfo bytes: some systems hand the content of a message whose type is not "data"
// out still wrapped in its OCTET STRING.
std::vector<std::uint8_t> innerContent(const std::vector<std::uint8_t>& content);

}  // namespace signature::der
