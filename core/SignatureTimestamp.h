// The RFC 3161 time stamp of an Authenticode signature: when the signer signed, as vouched
// for by a time-stamping authority this machine trusts.
#pragma once

#include <windows.h>
#include <wincrypt.h>

namespace signature {

enum class Timestamp {
    None,     // the signature carries no RFC 3161 time stamp
    Valid,    // when holds the signing time
    Invalid,  // a time stamp is there but does not hold: it counts for nothing
};

// Looks for the time stamp among the signer's unauthenticated attributes and checks it: its
// own signature, its authority's chain (trusted root, time-stamping use, at the stamped
// time) and that it stamps this signer's signature value.
Timestamp signingTime(const CMSG_SIGNER_INFO& signer, FILETIME& when);

}  // namespace signature
