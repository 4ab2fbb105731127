/*
 * Extracts a PE file's Authenticode PKCS#7 blob with positioned reads on the open file. It reads
 * the DOS header, then the PE signature, the optional header's kind, the directory count and the
 * security entry. status tells why it failed: ERROR_BAD_EXE_FORMAT until the headers parse, then
 * TRUST_E_NOSIGNATURE, or kTrailingData when the table holds more than the blob and its padding.
 */
#include "core/EmbeddedSignature.h"

#include <wintrust.h>

#include <cstddef>
#include <cstdint>

#include "core/DerReader.h"

namespace signature {
namespace {

// Bounds table.Size before a buffer of that size is allocated from it.
constexpr DWORD kLargestSignature = 1 << 20;  // far above any real certificate table

}  // namespace

bool readEmbeddedSignature(utility::ufile::File& file, std::string& pkcs7, DWORD& status) {
    status = ERROR_BAD_EXE_FORMAT;
    IMAGE_DOS_HEADER dos = {};
    DWORD peMagic = 0;
    // e_lfanew is signed, so zero and negative values are refused before it is used as an offset.
    if (!file.readAt(0, &dos, sizeof(dos)) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0 ||
        !file.readAt(static_cast<unsigned long long>(dos.e_lfanew), &peMagic, sizeof(peMagic)) ||
        peMagic != IMAGE_NT_SIGNATURE) {
        return false;
    }
    // The optional header follows the 4-byte PE signature and the fixed-size file header.
    const unsigned long long optional =
        static_cast<unsigned long long>(dos.e_lfanew) + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
    WORD magic = 0;
    if (!file.readAt(optional, &magic, sizeof(magic))) return false;
    unsigned long long countAt = 0, directories = 0;
    // 32- and 64-bit optional headers place the directory count and the directory array at
    // different offsets, so the magic picks the layout.
    if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        countAt = optional + offsetof(IMAGE_OPTIONAL_HEADER32, NumberOfRvaAndSizes);
        directories = optional + offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
    } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        countAt = optional + offsetof(IMAGE_OPTIONAL_HEADER64, NumberOfRvaAndSizes);
        directories = optional + offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory);
    } else {
        return false;
    }
    DWORD count = 0;
    if (!file.readAt(countAt, &count, sizeof(count))) return false;
    status = static_cast<DWORD>(TRUST_E_NOSIGNATURE);
    IMAGE_DATA_DIRECTORY table = {};
    // A count that does not reach the security entry means there is no table. Size must exceed the
    // 8-byte WIN_CERTIFICATE header to hold any blob.
    if (count <= IMAGE_DIRECTORY_ENTRY_SECURITY ||
        !file.readAt(directories + IMAGE_DIRECTORY_ENTRY_SECURITY * sizeof(IMAGE_DATA_DIRECTORY), &table,
                     sizeof(table)) ||
        table.VirtualAddress == 0 || table.Size <= 8 || table.Size > kLargestSignature) {
        return false;
    }
    // The security directory's address is a file offset, not an RVA.
    DWORD header[2] = {};  // dwLength, then wRevision and wCertificateType
    if (!file.readAt(table.VirtualAddress, header, sizeof(header))) return false;
    const DWORD length = header[0];
    // The second DWORD is read little-endian, so its high word is wCertificateType and its low
    // word wRevision.
    const WORD type = HIWORD(header[1]);
    if (type != WIN_CERT_TYPE_PKCS_SIGNED_DATA || length <= 8 || length > table.Size) return false;
    std::string entry(table.Size - 8, '\0');
    if (!file.readAt(table.VirtualAddress + 8ULL, entry.data(), table.Size - 8)) return false;
    // The DER element's own length gives the blob's real size. It must fit inside dwLength minus
    // the 8-byte header.
    const std::size_t bare = der::elementSize(reinterpret_cast<const std::uint8_t*>(entry.data()), entry.size());
    if (bare == 0 || bare > length - 8) return false;
    // The table is the file's last part and holds this one blob, padded with zeros to the
    // next multiple of 8 bytes: anything else there is outside what was signed.
    unsigned long long fileSize = 0;
    const bool atEnd = file.currentSize(fileSize) &&
                       fileSize == static_cast<unsigned long long>(table.VirtualAddress) + table.Size;
    // Example: table.Size 1040 gives a 1032-byte entry. A 1027-byte blob leaves 5 bytes that must
    // all be zero; a 1020-byte blob leaves 12 and is refused.
    const std::size_t tail = entry.size() - bare;
    if (!atEnd || tail >= 8 || entry.find_first_not_of('\0', bare) != std::string::npos) {
        status = kTrailingData;
        return false;
    }
    entry.resize(bare);
    pkcs7.swap(entry);
    status = 0;
    return true;
}

}  // namespace signature
