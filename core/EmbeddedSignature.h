// The Authenticode signature a PE file carries, read through a file that is already open,
// so that what is checked is what was opened.
#pragma once

#include <windows.h>

#include <string>

#include "platform/File.h"

namespace signature {

// The DER PKCS#7 SignedData of the file's certificate table. False when there is none or
// the file is no PE image; status then holds the reason (TRUST_E_NOSIGNATURE,
// ERROR_BAD_EXE_FORMAT).
[[nodiscard]] bool readEmbeddedSignature(utility::ufile::File& file, std::string& pkcs7, DWORD& status);

}  // namespace signature
