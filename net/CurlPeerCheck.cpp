/*
 * Checks the peer certificate of each libcurl request just before it is sent, using the Windows
 * chain engine. requireVerifiedPeer records whether the starting URL needs TLS, limits the
 * protocols a redirect may use and installs checkPeer as the pre-request callback with the
 * PeerCheck as its data. verifyPeer takes the Schannel security context from the TLS session, gets
 * the remote certificate and checks its chain and host with the SSL policy. Because the callback
 * reads and writes the PeerCheck, it must outlive the transfer; refused tells afterwards that this
 * check ended it.
 */
#include "net/CurlPeerCheck.h"

#include <windows.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <memory>
#include <string>

#include "net/CurlCallback.h"
#include "platform/Log.h"
#include "platform/TextCodec.h"

namespace utility {

namespace {

// The host of the URL being fetched now (after redirects, the current hop).
std::wstring currentHost(CURL* curl) {
    char* url = nullptr;
    // The effective URL is the current hop after any redirect, so the name is checked against the
    // host now being contacted.
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) return {};
    CURLU* parsed = curl_url();
    if (!parsed) return {};
    std::wstring host;
    char* part = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        std::string text = part;
        // An IPv6 literal such as "[::1]" is compared as "::1", without its brackets.
        if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
        host = codec::fromUtf8(text.c_str());
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    return host;
}

// 0 when the chain leads to a trusted root and the certificate names the host; otherwise
// the Windows error that says why not.
DWORD verifyChain(PCCERT_CONTEXT certificate, const std::wstring& host) {
    CERT_CHAIN_PARA chainPara = {};
    chainPara.cbSize = sizeof(chainPara);
    LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // The certificate's own store is passed as an extra store, so the chain engine can also use
    // certificates that came with it.
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara, 0, nullptr,
                                 &chain)) {
        return GetLastError();
    }
    HTTPSPolicyCallbackData ssl = {};
    ssl.cbStruct = sizeof(ssl);
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policyPara = {};
    policyPara.cbSize = sizeof(policyPara);
    policyPara.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status = {};
    status.cbSize = sizeof(status);
    DWORD result = 0;
    // An error can come at two levels: the call itself fails, or the call succeeds and the policy
    // status holds an error. Either one is returned.
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policyPara, &status)) {
        result = GetLastError();
    } else {
        result = status.dwError;
    }
    CertFreeCertificateChain(chain);
    return result;
}

int verifyPeer(void* userdata) {
    PeerCheck* check = static_cast<PeerCheck*>(userdata);
    CURL* curl = check->curl;
    curl_tlssessioninfo* session = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || !session ||
        !session->internals) {
        // No TLS session is acceptable only when the starting URL was plain http.
        if (!check->tlsRequired) return CURL_PREREQFUNC_OK;  // a plain http address
        common::writeLog("utility::requireVerifiedPeer", __LINE__, L"connection without TLS refused for an https address");
        check->refused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    // The internals are read as a CtxtHandle, which only the Schannel backend provides, so any
    // other backend is refused.
    if (session->backend != CURLSSLBACKEND_SCHANNEL) {
        check->refused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    const std::wstring host = currentHost(curl);
    PCCERT_CONTEXT certificate = nullptr;
    const SECURITY_STATUS got = QueryContextAttributesW(static_cast<CtxtHandle*>(session->internals),
                                                        SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate);
    // A nonzero status is kept as the error. SEC_E_OK with no certificate becomes
    // SEC_E_CERT_UNKNOWN.
    DWORD error = got == SEC_E_OK && certificate ? 0 : static_cast<DWORD>(got ? got : SEC_E_CERT_UNKNOWN);
    // A host that cannot be read from the URL counts as a name mismatch.
    if (error == 0) error = host.empty() ? static_cast<DWORD>(CERT_E_CN_NO_MATCH) : verifyChain(certificate, host);
    if (certificate) CertFreeCertificateContext(certificate);
    if (error != 0) {
        common::writeLog("utility::requireVerifiedPeer", __LINE__, L"peer certificate refused for %s: 0x%08X",
                         host.c_str(), static_cast<unsigned>(error));
        check->refused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

int checkPeer(void* userdata, char*, char*, int, int) noexcept {
    // A check that could not finish never lets the request go on.
    return answerCurl("utility::requireVerifiedPeer", static_cast<int>(CURL_PREREQFUNC_ABORT),
                      [&] { return verifyPeer(userdata); });
}

}  // namespace

void requireVerifiedPeer(CURL* curl, const std::string& url, PeerCheck& check) {
    check.curl = curl;
    check.tlsRequired = _strnicmp(url.c_str(), "https://", 8) == 0;
    check.refused = false;
    // An https start may redirect only to https; an http start may go to either.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, check.tlsRequired ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, checkPeer);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, static_cast<void*>(&check));
}

}  // namespace utility
