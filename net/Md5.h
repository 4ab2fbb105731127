// MD5 message digest (RFC 1321). Used for the report signature and the computed device id,
// never for anything that needs collision resistance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace utility {

class Md5 {
public:
    Md5();
    void update(const void* data, std::size_t size);
    // Ends the computation; the object must not be updated afterwards.
    void finish(std::uint8_t digest[16]);

    // 32 lower-case hexadecimal digits of the digest of the bytes.
    static std::string hex(const std::string& bytes);

private:
    void transform(const std::uint8_t block[64]);

    std::uint32_t state_[4];
    std::uint64_t bitCount_ = 0;
    std::uint8_t buffer_[64];
    std::size_t buffered_ = 0;
};

}  // namespace utility
