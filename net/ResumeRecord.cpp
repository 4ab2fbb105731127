/*
 * The record is read and written as key=value lines, and it decides how many bytes already on disk
 * may be continued.
 */
#include "net/ResumeRecord.h"

#include <cstdlib>

namespace utility {

bool ResumeRecord::parse(const std::string& text, ResumeRecord& record) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = line.find('=');
        // Lines without '=' are skipped. The key ends at the first '=', and a repeated key keeps
        // its last value.
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "size") {
            record.size = std::strtoll(value.c_str(), nullptr, 10);
        } else if (key == "etag") {
            record.etag = value;
        } else if (key == "last-modified") {
            record.lastModified = value;
        } else if (key == "source") {
            record.source = value;
        }
    }
    return record.size > 0;
}

std::string ResumeRecord::text() const {
    std::string text = "size=" + std::to_string(size) + "\netag=" + etag + "\nlast-modified=" + lastModified + "\n";
    // A source holding a line break is left out, since it would split into lines of its own when
    // parsed.
    if (!source.empty() && source.find_first_of("\r\n") == std::string::npos) text += "source=" + source + "\n";
    return text;
}

std::int64_t ResumeRecord::continueAt(long long fileSize) const {
    const bool strong = !etag.empty() && etag.compare(0, 2, "W/") != 0;
    // E.g. size 1000 under a strong tag: 400 bytes on disk give 400 and 1000 give 1000, while 1200
    // or 0 give 0.
    return strong && size > 0 && fileSize > 0 && fileSize <= size ? fileSize : 0;
}

}  // namespace utility
