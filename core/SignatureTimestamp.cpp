/*
 * Checks the RFC 3161 time stamp attached to a signer and yields the time it vouches for.
 * signingTime takes the first counter-signature attribute among the signer's unsigned attributes
 * and hands its token to checkToken. checkToken decodes the token as a CMS message, requires
 * TSTInfo content and verifies the token's signature with the authority certificate carried in the
 * token. It then matches the signed message digest, checks that the imprint is the digest of the
 * signer's signature value, and judges the authority's chain for time-stamp signing at the stamped
 * time. The RAII wrappers close the message, store and certificate on every early return.
 */
#include "core/SignatureTimestamp.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/DerReader.h"
#include "core/SignatureChain.h"

namespace signature {
namespace {

constexpr char kRfc3161CounterSign[] = "1.3.6.1.4.1.311.3.3.1";
constexpr char kTstInfo[] = "1.2.840.113549.1.9.16.1.4";
constexpr char kMessageDigest[] = "1.2.840.113549.1.9.4";

struct MessageClose {
    void operator()(void* message) const { CryptMsgClose(message); }
};
using Message = std::unique_ptr<void, MessageClose>;
struct StoreClose {
    void operator()(void* store) const { CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreClose>;
struct CertFree {
    void operator()(const CERT_CONTEXT* certificate) const { CertFreeCertificateContext(certificate); }
};
using Certificate = std::unique_ptr<const CERT_CONTEXT, CertFree>;

using der::Der;
using der::nextElement;

// The CNG name of a hash algorithm by its DER-encoded OID contents or its dotted form.
const wchar_t* hashName(const std::string& dotted) {
    if (dotted == "1.3.14.3.2.26") return L"SHA1";
    if (dotted == "2.16.840.1.101.3.4.2.1") return L"SHA256";
    if (dotted == "2.16.840.1.101.3.4.2.2") return L"SHA384";
    if (dotted == "2.16.840.1.101.3.4.2.3") return L"SHA512";
    return nullptr;
}

// Compares the encoded OID contents against the table by length and bytes, then goes through
// hashName by the dotted form, so both lookups give the same names.
const wchar_t* hashNameOfDer(const Der& oid) {
    static const struct {
        BYTE bytes[9];
        std::size_t size;
        const char* dotted;
    } known[] = {
        {{0x2B, 0x0E, 0x03, 0x02, 0x1A}, 5, "1.3.14.3.2.26"},
        {{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01}, 9, "2.16.840.1.101.3.4.2.1"},
        {{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02}, 9, "2.16.840.1.101.3.4.2.2"},
        {{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03}, 9, "2.16.840.1.101.3.4.2.3"},
    };
    for (const auto& k : known) {
        if (oid.size == k.size && std::memcmp(oid.data, k.bytes, k.size) == 0) return hashName(k.dotted);
    }
    return nullptr;
}

bool hashOf(const wchar_t* algorithm, const BYTE* data, DWORD size, std::vector<BYTE>& out) {
    // 64 bytes holds the longest digest hashName can name; length comes back as the digest's real
    // size.
    BYTE digest[64] = {};
    DWORD length = sizeof(digest);
    if (!CryptHashCertificate2(algorithm, 0, nullptr, data, size, digest, &length)) return false;
    out.assign(digest, digest + length);
    return true;
}

bool sameBytes(const std::vector<BYTE>& a, const Der& b) {
    return a.size() == b.size && std::memcmp(a.data(), b.data, b.size) == 0;
}

// The TSTInfo's fields, its generation time as a file time.
bool readTstInfo(const BYTE* data, std::size_t size, Der& imprintAlgorithm, Der& imprintHash, FILETIME& when) {
    der::CalendarTime at;
    if (!der::readTstInfo(data, size, imprintAlgorithm, imprintHash, at)) return false;
    // Milliseconds stay zero; fields out of range make SystemTimeToFileTime fail, and the stamp is
    // then treated as invalid.
    SYSTEMTIME time = {};
    time.wYear = static_cast<WORD>(at.year);
    time.wMonth = static_cast<WORD>(at.month);
    time.wDay = static_cast<WORD>(at.day);
    time.wHour = static_cast<WORD>(at.hour);
    time.wMinute = static_cast<WORD>(at.minute);
    time.wSecond = static_cast<WORD>(at.second);
    return SystemTimeToFileTime(&time, &when) != FALSE;
}

std::vector<BYTE> messageParam(HCRYPTMSG message, DWORD param) {
    DWORD size = 0;
    // The first call only asks for the size; a failing or empty parameter gives an empty vector,
    // which callers treat as invalid.
    if (!CryptMsgGetParam(message, param, 0, nullptr, &size) || size == 0) return {};
    std::vector<BYTE> out(size);
    if (!CryptMsgGetParam(message, param, 0, out.data(), &size)) return {};
    out.resize(size);
    return out;
}

// The time-stamp token's signed-attribute digest must be the digest of its content.
bool digestMatches(const CMSG_SIGNER_INFO& tsaSigner, const std::vector<BYTE>& content) {
    if (tsaSigner.AuthAttrs.cAttr == 0) return true;  // then the signature covers the content itself
    const wchar_t* algorithm = hashName(tsaSigner.HashAlgorithm.pszObjId ? tsaSigner.HashAlgorithm.pszObjId : "");
    std::vector<BYTE> digest;
    if (!algorithm || !hashOf(algorithm, content.data(), static_cast<DWORD>(content.size()), digest)) return false;
    for (DWORD i = 0; i < tsaSigner.AuthAttrs.cAttr; ++i) {
        const CRYPT_ATTRIBUTE& attribute = tsaSigner.AuthAttrs.rgAttr[i];
        // Only an attribute with exactly one value counts. The first such messageDigest attribute
        // decides, and its value must be a DER OCTET STRING (tag 0x04) equal to the computed
        // digest; with no such attribute the result is false.
        if (std::strcmp(attribute.pszObjId, kMessageDigest) != 0 || attribute.cValue != 1) continue;
        Der value{attribute.rgValue[0].pbData, attribute.rgValue[0].cbData}, octets;
        BYTE tag = 0;
        return nextElement(value, tag, octets) && tag == 0x04 && sameBytes(digest, octets);
    }
    return false;
}

Timestamp checkToken(const CRYPT_ATTR_BLOB& token, const CMSG_SIGNER_INFO& signer, FILETIME& when) {
    Message message(CryptMsgOpenToDecode(kCertEncoding, 0, 0, 0, nullptr, nullptr));
    if (!message || !CryptMsgUpdate(message.get(), token.pbData, token.cbData, TRUE)) return Timestamp::Invalid;
    const std::vector<BYTE> type = messageParam(message.get(), CMSG_INNER_CONTENT_TYPE_PARAM);
    // The parameter is a NUL-terminated OID string, compared whole with the TSTInfo type.
    if (type.empty() || std::strcmp(reinterpret_cast<const char*>(type.data()), kTstInfo) != 0) {
        return Timestamp::Invalid;
    }
    const std::vector<BYTE> content = der::innerContent(messageParam(message.get(), CMSG_CONTENT_PARAM));
    std::vector<BYTE> signerBytes = messageParam(message.get(), CMSG_SIGNER_INFO_PARAM);
    if (content.empty() || signerBytes.empty()) return Timestamp::Invalid;
    // The signer info's pointers refer into signerBytes, so that vector must stay alive while
    // tsaSigner is used.
    const auto* tsaSigner = reinterpret_cast<const CMSG_SIGNER_INFO*>(signerBytes.data());

    // These are the certificates the token itself carries. The authority is the one whose issuer
    // and serial number match the token's signer, and the same store serves as extra certificates
    // for the chain check below.
    Store store(CertOpenStore(CERT_STORE_PROV_MSG, kCertEncoding, 0, 0, message.get()));
    if (!store) return Timestamp::Invalid;
    CERT_INFO wanted = {};
    wanted.Issuer = tsaSigner->Issuer;
    wanted.SerialNumber = tsaSigner->SerialNumber;
    Certificate authority(
        CertFindCertificateInStore(store.get(), kCertEncoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
    // Signer index 0 is verified, and the digest check then ties that signature to this content.
    if (!authority ||
        !CryptMsgControl(message.get(), 0, CMSG_CTRL_VERIFY_SIGNATURE, authority->pCertInfo) ||
        !digestMatches(*tsaSigner, content)) {
        return Timestamp::Invalid;
    }

    Der algorithm, stamped;
    FILETIME stampedAt = {};
    if (!readTstInfo(content.data(), content.size(), algorithm, stamped, stampedAt)) return Timestamp::Invalid;
    // It must stamp this signature: the imprint is the digest of the signer's signature value.
    const wchar_t* imprintHash = hashNameOfDer(algorithm);
    std::vector<BYTE> expected;
    if (!imprintHash || !hashOf(imprintHash, signer.EncryptedHash.pbData, signer.EncryptedHash.cbData, expected) ||
        !sameBytes(expected, stamped)) {
        return Timestamp::Invalid;
    }
    // The chain is judged at the stamped time rather than now, so an authority certificate that
    // has expired since then still counts.
    if (chainErrors(authority.get(), store.get(), szOID_PKIX_KP_TIMESTAMP_SIGNING, &stampedAt) != 0) {
        return Timestamp::Invalid;
    }
    when = stampedAt;
    return Timestamp::Valid;
}

}  // namespace

Timestamp signingTime(const CMSG_SIGNER_INFO& signer, FILETIME& when) {
    for (DWORD i = 0; i < signer.UnauthAttrs.cAttr; ++i) {
        const CRYPT_ATTRIBUTE& attribute = signer.UnauthAttrs.rgAttr[i];
        // Attributes of another type or without values are skipped. The first match decides, and
        // later counter-signatures are not tried. None means there was no stamp at all; Invalid
        // means one was there but failed.
        if (std::strcmp(attribute.pszObjId, kRfc3161CounterSign) != 0 || attribute.cValue == 0) continue;
        return checkToken(attribute.rgValue[0], signer, when);
    }
    return Timestamp::None;
}

}  // namespace signature
