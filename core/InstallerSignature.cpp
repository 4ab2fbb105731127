#include "core/InstallerSignature.h"

#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <cstdio>
#include <vector>

namespace signature {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// Chain problems that mean "not vouched for by anyone this machine trusts" or "not
// a usable code-signing chain". Revocation is not asked for, so its bits never appear.
constexpr DWORD kChainRefusals = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN |
                                 CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_CYCLIC |
                                 CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_NOT_VALID_FOR_USAGE |
                                 CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_INVALID_BASIC_CONSTRAINTS;

struct SignatureParts {
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    PCCERT_CONTEXT signer = nullptr;
    ~SignatureParts() {
        if (signer) CertFreeCertificateContext(signer);
        if (store) CertCloseStore(store, 0);
        if (message) CryptMsgClose(message);
    }
};

struct LocalBuffer {
    void* data = nullptr;
    ~LocalBuffer() {
        if (data) LocalFree(data);
    }
};

// The signer's certificate out of the file's embedded signature. The diagnostic
// lines go to standard output, as they always have.
Verdict findSigner(const std::wstring& path, SignatureParts& parts, DWORD& status) {
    DWORD encoding = 0, contentType = 0, formatType = 0;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &parts.store,
                          &parts.message, nullptr)) {
        status = GetLastError();
        wprintf(L"CryptQueryObject failed with %x\n", static_cast<unsigned>(status));
        return Verdict::NoEmbeddedSignature;
    }
    DWORD size = 0;
    if (!CryptMsgGetParam(parts.message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size)) {
        status = GetLastError();
        wprintf(L"CryptMsgGetParam failed with %x\n", static_cast<unsigned>(status));
        return Verdict::NoSignerInfo;
    }
    LocalBuffer info;
    info.data = LocalAlloc(LPTR, size);
    if (info.data == nullptr) {
        status = GetLastError();
        wprintf(L"Unable to allocate memory for Signer Info.\n");
        return Verdict::NoSignerInfo;
    }
    if (!CryptMsgGetParam(parts.message, CMSG_SIGNER_INFO_PARAM, 0, info.data, &size)) {
        status = GetLastError();
        wprintf(L"CryptMsgGetParam failed with %x\n", static_cast<unsigned>(status));
        return Verdict::NoSignerInfo;
    }
    const auto* signerInfo = static_cast<const CMSG_SIGNER_INFO*>(info.data);
    CERT_INFO wanted = {};
    wanted.Issuer = signerInfo->Issuer;
    wanted.SerialNumber = signerInfo->SerialNumber;
    parts.signer = CertFindCertificateInStore(parts.store, kEncoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
    if (parts.signer == nullptr) {
        status = GetLastError();
        wprintf(L"CertFindCertificateInStore failed with %x\n", static_cast<unsigned>(status));
        return Verdict::NoSignerCertificate;
    }
    wprintf(L"Signer Certificate:\n\n");
    return Verdict::Trusted;
}

// WinVerifyTrust: the file's digest matches its signature and the signature is sound.
LONG verifyTrust(const std::wstring& path) {
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

// WinVerifyTrust accepts a signer whose chain reaches no trusted root on some systems,
// so the chain is built and judged here as well.
DWORD chainErrors(PCCERT_CONTEXT signer, HCERTSTORE extraCertificates) {
    LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_CODE_SIGNING)};
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof(para);
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(nullptr, signer, nullptr, extraCertificates, &para, 0, nullptr, &chain)) {
        return CERT_TRUST_IS_PARTIAL_CHAIN;
    }
    const DWORD errors = chain->TrustStatus.dwErrorStatus;
    CertFreeCertificateChain(chain);
    return errors & kChainRefusals;
}

std::wstring commonName(PCCERT_CONTEXT certificate) {
    wchar_t name[512] = {};
    CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), name, 512);
    return name;
}

}  // namespace

Result verifyFile(const std::wstring& path, const std::wstring& expectedPublisher) {
    Result result;
    SignatureParts parts;
    result.verdict = findSigner(path, parts, result.status);
    if (result.verdict != Verdict::Trusted) return result;
    result.signer = commonName(parts.signer);

    const LONG trust = verifyTrust(path);
    if (trust != ERROR_SUCCESS) {
        result.verdict = Verdict::NotVerified;
        result.status = static_cast<DWORD>(trust);
        return result;
    }
    const DWORD errors = chainErrors(parts.signer, parts.store);
    if (errors != 0) {
        result.verdict = Verdict::UntrustedChain;
        result.status = errors;
        return result;
    }
    if (expectedPublisher.empty() || result.signer != expectedPublisher) {
        result.verdict = Verdict::WrongPublisher;
        return result;
    }
    return result;
}

const wchar_t* verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Trusted: return L"trusted";
        case Verdict::NoEmbeddedSignature: return L"no embedded signature";
        case Verdict::NoSignerInfo: return L"no signer information";
        case Verdict::NoSignerCertificate: return L"no signer certificate";
        case Verdict::NotVerified: return L"signature not verified";
        case Verdict::UntrustedChain: return L"signer not trusted";
        case Verdict::WrongPublisher: return L"unexpected publisher";
    }
    return L"?";
}

}  // namespace signature
