// COM on the calling thread for as long as the owner lives: shell objects (shortcuts)
// need an apartment on the thread that makes them.
#pragma once

#include <windows.h>

namespace utility {

class ComApartment {
public:
    // Enters a single-threaded apartment; a thread already in one simply joins it again.
    ComApartment();
    // Leaves it again when entering it succeeded.
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    bool entered() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

}  // namespace utility
