// The Authenticode signature a PE file carries, read through a file that is already open,
// so that what is checked is what was opened.
#pragma once

#include <windows.h>

#include <string>

#include "platform/File.h"

namespace signature {

// Status of a certificate table that holds more than one signature blob and its padding,
// or that is followed by further bytes: the signature does not cover those bytes, so
// whatever rides there would pass as signed.
constexpr DWORD kTrailingData = ERROR_INVALID_DATA;

// The DER PKCS#7 SignedData of the file's certificate table. False when there is none,
// the file is no PE image or the table holds anything else; status then holds the reason
// (TRUST_E_NOSIGNATURE, ERROR_BAD_EXE_FORMAT, kTrailingData).
[[nodiscard]] bool readEmbeddedSignature(utility::ufile::File& file, std::string& pkcs7, DWORD& status);

}  // namespace signature
