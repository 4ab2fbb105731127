// A downloaded installer's PE headers and certificate table, as read before the system's
// signature checks see anything. Input: the file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <wintrust.h>

#include "FuzzSupport.h"
#include "core/DerReader.h"
#include "core/EmbeddedSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    utility::ufile::File file(data, size);
    std::string pkcs7 = "left over";
    DWORD status = 12345;
    if (signature::readEmbeddedSignature(file, pkcs7, status)) {
        FUZZ_CHECK(status == 0);
        // What reaches the decoder is one whole DER element, no more, no less, and came
        // from inside the file.
        FUZZ_CHECK(!pkcs7.empty() && pkcs7.size() < size);
        FUZZ_CHECK(signature::der::elementSize(reinterpret_cast<const std::uint8_t*>(pkcs7.data()), pkcs7.size()) ==
                   pkcs7.size());
    } else {
        FUZZ_CHECK(status == ERROR_BAD_EXE_FORMAT || status == static_cast<DWORD>(TRUST_E_NOSIGNATURE) ||
                   status == signature::kTrailingData);
    }
    return 0;
}
