// What a download needs from a response's header: the status, the sizes, the range the
// body covers, the validators that tell whether the file changed, and Retry-After. Both
// clients feed it the raw header lines.
#pragma once

#include <cstdint>
#include <string>

namespace utility {

struct HttpResponseHead {
    int status = 0;
    std::int64_t contentLength = -1;  // -1: not sent
    std::int64_t rangeStart = -1;     // Content-Range: bytes START-END/TOTAL
    std::int64_t rangeEnd = -1;
    std::int64_t rangeTotal = -1;     // also from "bytes */TOTAL" (416)
    std::string etag;
    std::string lastModified;
    int retryAfterSeconds = -1;       // a date is counted from the answer's own Date
    std::int64_t date = -1;           // the Date header, seconds since 1970; -1 none
    std::int64_t retryAfterAt = -1;   // Retry-After given as a date

    // A status line starts a new response (a redirect's head is forgotten); other lines
    // are "Name: value". Unknown names and malformed values are ignored.
    void addLine(const std::string& line);
    // The size of the whole file the response speaks of; -1 when it does not say.
    std::int64_t fileSize() const;
};

// "bytes=START-" for a download that continues at offset.
std::string rangeRequest(std::int64_t offset);

}  // namespace utility
