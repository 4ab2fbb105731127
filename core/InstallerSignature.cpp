#include "core/InstallerSignature.h"

#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "BuildSettings.h"
#include "core/EmbeddedSignature.h"
#include "core/SignatureChain.h"
#include "core/SignatureTimestamp.h"

// Revocation is deliberately not checked, neither by WinVerifyTrust nor in the chains: the
// installer runs on machines that often cannot reach a publisher's revocation service, and
// a check that cannot be made would either let everything through (worthless) or refuse
// every installer (the product unusable). The signer must still be the expected publisher,
// issued through a root this machine trusts.

namespace signature {
namespace {

struct SignatureParts {
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    PCCERT_CONTEXT signer = nullptr;
    std::vector<BYTE> signerInfo;  // CMSG_SIGNER_INFO and what it points into
    ~SignatureParts() {
        if (signer) CertFreeCertificateContext(signer);
        if (store) CertCloseStore(store, 0);
        if (message) CryptMsgClose(message);
    }
    const CMSG_SIGNER_INFO& info() const { return *reinterpret_cast<const CMSG_SIGNER_INFO*>(signerInfo.data()); }
};

// The signer's certificate out of the signature read from the open file. The diagnostic
// lines go to standard output, as they always have.
Verdict findSigner(utility::ufile::File& file, SignatureParts& parts, DWORD& status) {
    std::string pkcs7;
    if (!readEmbeddedSignature(file, pkcs7, status)) {
        wprintf(L"no embedded signature: %x\n", static_cast<unsigned>(status));
        return status == kTrailingData ? Verdict::TrailingData : Verdict::NoEmbeddedSignature;
    }
    CERT_BLOB blob = {static_cast<DWORD>(pkcs7.size()), reinterpret_cast<BYTE*>(pkcs7.data())};
    DWORD encoding = 0, contentType = 0, formatType = 0;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_BLOB, &blob, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &parts.store,
                          &parts.message, nullptr)) {
        status = GetLastError();
        wprintf(L"CryptQueryObject failed with %x\n", static_cast<unsigned>(status));
        return Verdict::NoEmbeddedSignature;
    }
    DWORD size = 0;
    if (!CryptMsgGetParam(parts.message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) || size == 0) {
        status = GetLastError();
        wprintf(L"CryptMsgGetParam failed with %x\n", static_cast<unsigned>(status));
        return Verdict::NoSignerInfo;
    }
    parts.signerInfo.resize(size);
    if (!CryptMsgGetParam(parts.message, CMSG_SIGNER_INFO_PARAM, 0, parts.signerInfo.data(), &size)) {
        status = GetLastError();
        wprintf(L"CryptMsgGetParam failed with %x\n", static_cast<unsigned>(status));
        return Verdict::NoSignerInfo;
    }
    CERT_INFO wanted = {};
    wanted.Issuer = parts.info().Issuer;
    wanted.SerialNumber = parts.info().SerialNumber;
    parts.signer = CertFindCertificateInStore(parts.store, kCertEncoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
    if (parts.signer == nullptr) {
        status = GetLastError();
        wprintf(L"CertFindCertificateInStore failed with %x\n", static_cast<unsigned>(status));
        return Verdict::NoSignerCertificate;
    }
    wprintf(L"Signer Certificate:\n\n");
    return Verdict::Trusted;
}

// WinVerifyTrust on the open file: its digest matches its signature and the signature is sound.
LONG verifyTrust(utility::ufile::File& file, const std::wstring& path) {
    WINTRUST_FILE_INFO info = {};
    info.cbStruct = sizeof(info);
    info.pcwszFilePath = path.c_str();
    info.hFile = file.handle();
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

// The subject's common name, or with CERT_NAME_ISSUER_FLAG the issuer's.
std::wstring commonName(PCCERT_CONTEXT certificate, DWORD flags = 0) {
    wchar_t name[512] = {};
    CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, flags, const_cast<char*>(szOID_COMMON_NAME), name, 512);
    return name;
}

std::vector<std::wstring> splitNames(const std::wstring& text) {
    std::vector<std::wstring> names;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t bar = text.find(L'|', from);
        const std::wstring name = text.substr(from, bar == std::wstring::npos ? std::wstring::npos : bar - from);
        if (!name.empty()) names.push_back(name);
        if (bar == std::wstring::npos) break;
        from = bar + 1;
    }
    return names;
}

}  // namespace

const Publisher& expectedPublisher() {
    static const Publisher publisher{settings::kExpectedPublisher, splitNames(settings::kExpectedPublisherIssuers)};
    return publisher;
}

Result verifyFile(utility::ufile::File& file, const std::wstring& path, const Publisher& publisher) {
    Result result;
    if (!file.isOpen()) {
        result.verdict = Verdict::NotOpened;
        return result;
    }
    SignatureParts parts;
    result.verdict = findSigner(file, parts, result.status);
    if (result.verdict != Verdict::Trusted) return result;
    result.signer = commonName(parts.signer);
    result.issuer = commonName(parts.signer, CERT_NAME_ISSUER_FLAG);

    // A signature time-stamped by a trusted authority is judged at its time, so that an
    // installer stays valid after its publisher's certificate expired; otherwise at now.
    FILETIME signedAt = {};
    result.timestamped = signingTime(parts.info(), signedAt) == Timestamp::Valid;

    const LONG trust = verifyTrust(file, path);
    // Some systems' WinVerifyTrust judges the signer at the current time whatever the time
    // stamp says: an expired signer is left to the chain check at the stamped time below.
    // The digest is checked before the signer, so "expired" still means "intact".
    const bool expiredButStamped = trust == CERT_E_EXPIRED && result.timestamped;
    if (trust != ERROR_SUCCESS && !expiredButStamped) {
        result.verdict = Verdict::NotVerified;
        result.status = static_cast<DWORD>(trust);
        return result;
    }
    // WinVerifyTrust accepts a signer whose chain reaches no trusted root on some systems,
    // so the chain is built and judged here as well.
    const DWORD errors =
        chainErrors(parts.signer, parts.store, szOID_PKIX_KP_CODE_SIGNING, result.timestamped ? &signedAt : nullptr);
    if (errors != 0) {
        result.verdict = Verdict::UntrustedChain;
        result.status = errors;
        return result;
    }
    if (publisher.name.empty() || result.signer != publisher.name) {
        result.verdict = Verdict::WrongPublisher;
        return result;
    }
    bool pinnedIssuer = false;
    for (const std::wstring& issuer : publisher.issuers) pinnedIssuer = pinnedIssuer || result.issuer == issuer;
    if (!pinnedIssuer) result.verdict = Verdict::WrongIssuer;
    return result;
}

Result verifyFile(const std::wstring& path, const Publisher& publisher) {
    utility::ufile::File file;
    if (!file.openRead(path)) {
        Result result;
        result.verdict = Verdict::NotOpened;
        result.status = GetLastError();
        return result;
    }
    return verifyFile(file, path, publisher);
}

const wchar_t* verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Trusted: return L"trusted";
        case Verdict::NotOpened: return L"not opened";
        case Verdict::NoEmbeddedSignature: return L"no embedded signature";
        case Verdict::NoSignerInfo: return L"no signer information";
        case Verdict::NoSignerCertificate: return L"no signer certificate";
        case Verdict::NotVerified: return L"signature not verified";
        case Verdict::UntrustedChain: return L"signer not trusted";
        case Verdict::WrongPublisher: return L"unexpected publisher";
        case Verdict::WrongIssuer: return L"unexpected issuer";
        case Verdict::TrailingData: return L"data beside the signature";
    }
    return L"?";
}

}  // namespace signature
