#include "net/HttpResponseHead.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <ctime>

namespace utility {

namespace {

std::string trimmed(const std::string& text, std::size_t from = 0, std::size_t to = std::string::npos) {
    if (to > text.size()) to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
    return text.substr(from, to - from);
}

bool sameName(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return i == a.size() && b[i] == 0;
}

// A whole non-negative decimal number; -1 for anything else.
std::int64_t number(const std::string& text) {
    if (text.empty() || text.size() > 18) return -1;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A validator is kept in the resume record, one per line: a value with a line break in it
// (a bare LF inside a CR LF head) is malformed and must not become a line of its own.
bool oneLine(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

// Seconds from `from` to `when`, 0 when past, at most a day.
int secondsUntil(std::int64_t when, std::int64_t from) {
    if (when <= from) return 0;
    return when - from > 86400 ? 86400 : static_cast<int>(when - from);
}

}  // namespace

void HttpResponseHead::addLine(const std::string& raw) {
    const std::string line = trimmed(raw);
    if (line.compare(0, 5, "HTTP/") == 0) {
        *this = HttpResponseHead();
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) status = static_cast<int>(number(trimmed(line, space + 1, space + 4)));
        if (status < 0) status = 0;
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return;
    const std::string name = trimmed(line, 0, colon);
    const std::string value = trimmed(line, colon + 1);
    if (sameName(name, "Content-Length")) {
        contentLength = number(value);
    } else if (sameName(name, "ETag")) {
        if (oneLine(value)) etag = value;
    } else if (sameName(name, "Last-Modified")) {
        if (oneLine(value)) lastModified = value;
    } else if (sameName(name, "Retry-After")) {
        const std::int64_t seconds = number(value);
        if (seconds >= 0) {
            retryAfterSeconds = seconds > 86400 ? 86400 : static_cast<int>(seconds);
        } else {
            const time_t when = curl_getdate(value.c_str(), nullptr);
            if (when != -1) {
                // The server's clock, not ours: a local clock that is off would turn the
                // wait into nothing or into a day.
                retryAfterAt = static_cast<std::int64_t>(when);
                retryAfterSeconds = secondsUntil(retryAfterAt, date >= 0 ? date : static_cast<std::int64_t>(std::time(nullptr)));
            }
        }
    } else if (sameName(name, "Date")) {
        const time_t when = curl_getdate(value.c_str(), nullptr);
        if (when != -1) {
            date = static_cast<std::int64_t>(when);
            if (retryAfterAt >= 0) retryAfterSeconds = secondsUntil(retryAfterAt, date);
        }
    } else if (sameName(name, "Content-Range")) {
        if (value.compare(0, 6, "bytes ") != 0) return;
        const std::size_t slash = value.find('/');
        if (slash == std::string::npos) return;
        rangeTotal = value.compare(slash + 1, std::string::npos, "*") == 0 ? -1 : number(value.substr(slash + 1));
        const std::string span = trimmed(value, 6, slash);
        const std::size_t dash = span.find('-');
        if (span != "*" && dash != std::string::npos) {
            rangeStart = number(span.substr(0, dash));
            rangeEnd = number(span.substr(dash + 1));
        }
    }
}

std::int64_t HttpResponseHead::fileSize() const {
    if (status == 206 || status == 416) return rangeTotal;
    if (status >= 200 && status <= 299) return contentLength;
    return -1;
}

std::string rangeRequest(std::int64_t offset) { return "bytes=" + std::to_string(offset) + "-"; }

}  // namespace utility
