// Judging a certificate's chain for one use at one time.
#pragma once

#include <windows.h>
#include <wincrypt.h>

namespace signature {

// Chain problems that mean "not vouched for by anyone this machine trusts" or "not a usable
// chain for this use at this time"; 0 when the chain is sound. at: null for now.
// Revocation is not asked for (see InstallerSignature.cpp).
DWORD chainErrors(PCCERT_CONTEXT certificate, HCERTSTORE extraCertificates, const char* usage, const FILETIME* at);

}  // namespace signature
