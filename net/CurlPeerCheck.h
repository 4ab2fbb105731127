// Checks the certificate of every TLS peer libcurl talks to with the Windows chain engine
// and the machine's trusted roots, for the host name of the URL being fetched: the same
// test the WinInet client's requests pass. Schannel checks this as well on Windows; doing
// it here keeps the guarantee where the TLS layer does not.
#pragma once

#include <curl/curl.h>

namespace utility {

// Installs the check on the handle. A peer that fails it ends the transfer before the
// request is sent, with CURLE_ABORTED_BY_CALLBACK.
void requireVerifiedPeer(CURL* curl);

}  // namespace utility
