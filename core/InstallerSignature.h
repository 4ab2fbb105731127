// Whether an emulator installer on disk may be run: its Authenticode signature must be
// intact, its signer's chain must end at a root this machine trusts, and the signer must
// be the expected publisher. Everything is read through one open file, which the caller
// keeps open until it has started the program, so that what runs is what was checked.
// Any thread; nothing is shown, deleted or logged here.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/File.h"

namespace signature {

enum class Verdict {
    Trusted,
    NotOpened,            // the file could not be opened for reading (missing, in use)
    NoEmbeddedSignature,  // CryptQueryObject found no signed PKCS#7 in the file
    NoSignerInfo,         // the signature carries no signer information
    NoSignerCertificate,  // the signer's certificate is not in the signature
    NotVerified,          // WinVerifyTrust refused it (tampered, unsigned, bad signature)
    UntrustedChain,       // the signer's chain does not reach a trusted root, or is not
                          // valid at the signing time (the time stamp's, else now)
    WrongPublisher,       // signed and trusted, but by someone else
    WrongIssuer,          // the expected name, but issued by an authority not pinned for it
    TrailingData,         // bytes beside the signature that it does not cover
};

// Who must have signed: the common name of the signer's certificate, and the common names
// of the authorities that may have issued it. Any trusted authority can issue a certificate
// carrying a given name; the issuer narrows that to the publisher's own.
struct Publisher {
    std::wstring name;
    std::vector<std::wstring> issuers;
};

// The build's publisher (BuildSettings.h): the emulator maker.
const Publisher& expectedPublisher();

struct Result {
    Verdict verdict = Verdict::NoEmbeddedSignature;
    DWORD status = 0;     // GetLastError, WinVerifyTrust's result or the chain's error bits
    std::wstring signer;  // common name of the signer's certificate, when it was found
    std::wstring issuer;  // common name of its issuer, when it was found
    bool timestamped = false;  // the signer was judged at a trusted time stamp's time
    bool trusted() const { return verdict == Verdict::Trusted; }
};

// The file as opened by utility::ufile::File::openRead (no one may write, rename or delete
// it meanwhile); path only names it.
[[nodiscard]] Result verifyFile(utility::ufile::File& file, const std::wstring& path, const Publisher& publisher);
// Opens the file, checks it and closes it again: for a file nobody runs right after.
[[nodiscard]] Result verifyFile(const std::wstring& path, const Publisher& publisher);

const wchar_t* verdictName(Verdict verdict);

}  // namespace signature
