// The small record kept beside a partly downloaded file (path + ".resume"): the whole
// file's size and the validators that tell whether the server's file is still the same.
// It lies in a folder an ordinary user can write, so reading it trusts nothing.
#pragma once

#include <cstdint>
#include <string>

namespace utility {

struct ResumeRecord {
    std::int64_t size = -1;  // the whole file's size
    std::string etag;
    std::string lastModified;
    std::string source;  // the address the bytes came from

    // "key=value" lines ("size", "etag", "last-modified", "source"); unknown keys are skipped. True
    // when the record names a positive size.
    static bool parse(const std::string& text, ResumeRecord& record);
    std::string text() const;
    // The offset a download of a file now holding fileSize bytes continues at: the file's
    // end when the record vouches for it (a strong entity tag, 0 < fileSize <= size), else
    // 0. Only a strong tag tells that the rest belongs to the same version of the file.
    std::int64_t continueAt(long long fileSize) const;
};

}  // namespace utility
