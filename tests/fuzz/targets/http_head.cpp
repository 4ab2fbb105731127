// Response heads as both HTTP clients feed them: one line at a time. Input: the head's
// raw text, split at CR LF as the WinInet client splits it (libcurl hands over lines
// ending in CR LF). The sizes and validators that come out decide where a download
// continues and what its resume record says, so the record written from them must read
// back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "net/HttpResponseHead.h"
#include "net/ResumeRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    utility::HttpResponseHead head;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        head.addLine(text.substr(at, end - at));
        at = end + 2;
    }
    FUZZ_CHECK(head.status >= 0 && head.status <= 999);
    FUZZ_CHECK(head.contentLength >= -1 && head.rangeStart >= -1 && head.rangeEnd >= -1 && head.rangeTotal >= -1);
    FUZZ_CHECK(head.retryAfterSeconds >= -1 && head.retryAfterSeconds <= 86400);
    const std::int64_t fileSize = head.fileSize();
    FUZZ_CHECK(fileSize >= -1);
    if (fileSize >= 0) FUZZ_CHECK(utility::rangeRequest(fileSize) == "bytes=" + std::to_string(fileSize) + "-");

    utility::ResumeRecord written;
    written.size = fileSize;
    written.etag = head.etag;
    written.lastModified = head.lastModified;
    utility::ResumeRecord read;
    const bool named = utility::ResumeRecord::parse(written.text(), read);
    FUZZ_CHECK(named == (fileSize > 0));
    if (named) {
        FUZZ_CHECK(read.size == written.size && read.etag == written.etag && read.lastModified == written.lastModified);
    }
    return 0;
}
