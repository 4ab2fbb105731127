// Whether an emulator installer on disk may be run: its Authenticode signature must be
// intact, its signer's chain must end at a root this machine trusts, and the signer must
// be the expected publisher. Any thread; nothing is shown, deleted or logged here.
#pragma once

#include <windows.h>

#include <string>

namespace signature {

enum class Verdict {
    Trusted,
    NoEmbeddedSignature,  // CryptQueryObject found no signed PKCS#7 in the file
    NoSignerInfo,         // the signature carries no signer information
    NoSignerCertificate,  // the signer's certificate is not in the signature
    NotVerified,          // WinVerifyTrust refused it (tampered, unsigned, bad signature)
    UntrustedChain,       // the signer's chain does not reach a trusted root
    WrongPublisher,       // signed and trusted, but by someone else
};

struct Result {
    Verdict verdict = Verdict::NoEmbeddedSignature;
    DWORD status = 0;     // GetLastError, WinVerifyTrust's result or the chain's error bits
    std::wstring signer;  // common name of the signer's certificate, when it was found
    bool trusted() const { return verdict == Verdict::Trusted; }
};

[[nodiscard]] Result verifyFile(const std::wstring& path, const std::wstring& expectedPublisher);

const wchar_t* verdictName(Verdict verdict);

}  // namespace signature
