/*
 * Drives the local test service through plain HTTP/1.1 requests to a control port two above the
 * service port, which is parsed from the build's collection-service setting. reset, rule and
 * untrustedSecondListener post to that port. journal fetches a JSON array of received requests and
 * turns each entry into a Request, decoding its body from hex, and requestsTo filters that journal
 * by path. Each control exchange opens a fresh loopback connection, so calls share only the
 * one-time Winsock start-up.
 */
#include "Testbed.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <rapidjson/document.h>

#include <cstdlib>
#include <stdexcept>

#include "BuildSettings.h"

namespace testbed {

namespace {

// One plain HTTP/1.1 exchange with the control port; returns the body.
std::string control(const std::string& method, const std::string& path, const std::string& body = {}) {
    // Winsock is started once per process, on the first control call; a failed start is remembered
    // and every later call throws.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("winsock");
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // The control port sits two above the service port: with a service port of 8443, the main
    // listener is 8443, the wrong-host one 8444 and control 8445.
    address.sin_port = htons(static_cast<u_short>(port() + 2));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        closesocket(s);
        throw std::runtime_error("testbed control port not reachable");
    }
    // Connection: close lets the server end the stream, and Content-Length is always sent, as 0
    // for an empty body.
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                          "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    send(s, request.data(), static_cast<int>(request.size()), 0);
    std::string answer;
    char buffer[65536];
    // Reading stops when the peer closes or errors, or once the headers are complete and the body
    // has reached the advertised Content-Length; without a Content-Length header it stops only
    // when the connection ends.
    for (;;) {
        const int n = recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = answer.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::size_t at = answer.find("Content-Length: ");
            if (at != std::string::npos && at < end) {
                // 16 is the length of "Content-Length: ", so the number starts right after it;
                // with headers ending at offset 100 and a length of 20, the loop stops once 124
                // bytes are in.
                const std::size_t length = std::strtoul(answer.c_str() + at + 16, nullptr, 10);
                if (answer.size() >= end + 4 + length) break;
            }
        }
    }
    closesocket(s);
    const std::size_t end = answer.find("\r\n\r\n");
    // Only the body is returned and the status line is never checked; an answer with no header end
    // gives an empty string.
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// Turns pairs of hex digits into bytes, so "41ff" gives the two bytes 0x41 and 0xFF; a trailing
// odd digit is dropped.
std::string unhex(const char* hex) {
    std::string bytes;
    for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        bytes.push_back(static_cast<char>(std::strtoul(std::string(hex + i, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

}  // namespace

// Returns the first header whose name matches without regard to case, or an empty string when none
// does, which callers cannot tell from an empty value.
std::string Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (_stricmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return {};
}

// Takes the digits after the last colon of the setting, so a value ending in ":8443" gives 8443;
// stoi throws when nothing numeric follows.
int port() {
    const std::wstring service = settings::kCollectionService;
    return std::stoi(service.substr(service.rfind(L':') + 1));
}

std::string base() { return "https://127.0.0.1:" + std::to_string(port()); }
std::string wrongHostBase() { return "https://127.0.0.1:" + std::to_string(port() + 1); }

// Measures the UTF-16 length first, then converts into a buffer of exactly that size; an empty
// input gives an empty string.
std::wstring wide(const std::string& text) {
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), count);
    return out;
}

void reset() { control("POST", "/reset"); }
void rule(const std::string& json) { control("POST", "/rule", json); }
void untrustedSecondListener() { control("POST", "/tls", R"({"second":"untrusted"})"); }

std::vector<Request> journal() {
    rapidjson::Document document;
    // An unparseable or non-array answer yields an empty journal rather than an error.
    document.Parse(control("GET", "/journal").c_str());
    std::vector<Request> entries;
    if (!document.IsArray()) return entries;
    for (const auto& item : document.GetArray()) {
        Request request;
        // Missing or non-string fields read as empty strings.
        auto text = [&item](const char* name) {
            return item.HasMember(name) && item[name].IsString() ? std::string(item[name].GetString()) : std::string();
        };
        request.listener = text("listener");
        request.method = text("method");
        request.path = text("path");
        request.query = text("query");
        request.tlsError = text("tls_error");
        request.body = unhex(text("body_hex").c_str());
        // Each header is a two-element array of name and value, kept in journal order so repeated
        // names survive.
        if (item.HasMember("headers") && item["headers"].IsArray()) {
            for (const auto& pair : item["headers"].GetArray()) {
                request.headers.emplace_back(pair[0].GetString(), pair[1].GetString());
            }
        }
        entries.push_back(std::move(request));
    }
    return entries;
}

std::vector<Request> requestsTo(const std::string& path) {
    std::vector<Request> matching;
    // journal() returns a temporary vector, so its entries can be moved out; the vector is
    // discarded after the loop.
    for (Request& request : journal()) {
        if (request.path == path) matching.push_back(std::move(request));
    }
    return matching;
}

}  // namespace testbed
