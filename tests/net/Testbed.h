// The local test service as the net tests see it: its base URLs (taken from the build's
// settings), its plain-HTTP control port, and the journal of what it received.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testbed {

struct Request {
    std::string listener;  // "main" or "wrong-host"
    std::string method;
    std::string path;
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // exact bytes
    std::string tlsError;
    std::string header(const std::string& name) const;  // first value, name without regard to case
};

int port();
std::string base();           // https://127.0.0.1:PORT, the trusted certificate
std::string wrongHostBase();  // the same service with a certificate for another host
std::wstring wide(const std::string& text);

// Forgets the journal and every rule.
void reset();
// From now until the next reset, wrongHostBase shows a self-signed certificate for the
// right host instead: a peer whose root nobody trusts.
void untrustedSecondListener();
// Makes the service misbehave on one path, e.g. {"path":"/x","status":404,"body":"gone"}.
void rule(const std::string& json);
std::vector<Request> journal();
// The journal entries with this path.
std::vector<Request> requestsTo(const std::string& path);

}  // namespace testbed
