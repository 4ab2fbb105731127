/*
 * Builds a certificate's chain with the system's chain engine for one required usage and reports
 * only the refusal bits listed in kChainRefusals, so that a caller can treat any nonzero result as
 * a rejection.
 */
#include "core/SignatureChain.h"

namespace signature {
namespace {

constexpr DWORD kChainRefusals = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN |
                                 CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_CYCLIC |
                                 CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_NOT_VALID_FOR_USAGE |
                                 CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_INVALID_BASIC_CONSTRAINTS;

}  // namespace

DWORD chainErrors(PCCERT_CONTEXT certificate, HCERTSTORE extraCertificates, const char* usage, const FILETIME* at) {
    LPSTR usages[] = {const_cast<LPSTR>(usage)};
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof(para);
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    FILETIME time = {};
    if (at != nullptr) time = *at;
    // A chain that cannot be built at all is reported as a partial chain, so the caller still sees
    // a nonzero refusal.
    if (!CertGetCertificateChain(nullptr, certificate, at != nullptr ? &time : nullptr, extraCertificates, &para, 0,
                                 nullptr, &chain)) {
        return CERT_TRUST_IS_PARTIAL_CHAIN;
    }
    const DWORD errors = chain->TrustStatus.dwErrorStatus;
    CertFreeCertificateChain(chain);
    // Status bits outside kChainRefusals are dropped and do not refuse the chain.
    return errors & kChainRefusals;
}

}  // namespace signature
