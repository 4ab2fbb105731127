/*
 * Ties a single-threaded COM apartment to the object's lifetime: the constructor enters it, and
 * the destructor leaves it only if entering succeeded.
 */
#include "platform/ComApartment.h"

#include <objbase.h>

#include "platform/Log.h"

namespace utility {

ComApartment::ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {
    if (FAILED(result_)) {
        common::writeLog("utility::ComApartment", __LINE__, L"CoInitializeEx failed 0x%x",
                         static_cast<unsigned>(result_));
    }
}

ComApartment::~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
}

}  // namespace utility
