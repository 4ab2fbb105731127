// Judging a certificate's chain for one use at one time.
#pragma once

#include <windows.h>
#include <wincrypt.h>

namespace signature {

// How the signatures and certificates the installer checks are encoded.
constexpr DWORD kCertEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// Chain problems that mean "not vouched for by anyone this machine trusts" or "not a usable
// chain for this use at this time"; 0 when the chain is sound. at: null for now.
// Revocation is not asked for (see InstallerSignature.cpp).
DWORD chainErrors(PCCERT_CONTEXT certificate, HCERTSTORE extraCertificates, const char* usage, const FILETIME* at);

}  // namespace signature
