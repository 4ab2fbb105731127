// The body of every callback handed to libcurl runs through here. libcurl is C and is
// built without unwind tables, so an exception that left a callback could not pass its
// frames: the process would end at the throw. Anything a body throws (an allocation that
// fails, a caller's progress function) is logged and becomes the answer that makes
// libcurl end the transfer, which then fails like any aborted one.
#pragma once

#include <exception>

#include "platform/Log.h"

namespace utility {

template <typename Result, typename Body>
Result answerCurl(const char* function, Result abort, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        common::writeLog(function, __LINE__, L"transfer ended by an exception: %hs", e.what());
    } catch (...) {
        common::writeLog(function, __LINE__, L"transfer ended by an exception");
    }
    return abort;
}

}  // namespace utility
