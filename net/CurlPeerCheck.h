// Checks the certificate of every TLS peer libcurl talks to with the Windows chain engine
// and the machine's trusted roots, for the host name of the URL being fetched: the same
// test the WinInet client's requests pass. Schannel checks this as well on Windows; doing
// it here keeps the guarantee where the TLS layer does not. An address that began as
// https never continues in plain text: neither a redirect to http nor a connection
// without TLS is accepted.
#pragma once

#include <curl/curl.h>

#include <string>

namespace utility {

// Lives as long as the transfer; says afterwards whether the check refused a peer.
struct PeerCheck {
    CURL* curl = nullptr;
    bool tlsRequired = false;
    bool refused = false;
};

// Installs the check on the handle for `url`. A peer that fails it ends the transfer
// before the request is sent, with CURLE_ABORTED_BY_CALLBACK.
void requireVerifiedPeer(CURL* curl, const std::string& url, PeerCheck& check);

}  // namespace utility
