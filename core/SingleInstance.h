// How installers started one after another meet: the first holds a mutex and an IPC
// window under one name, and a later start asks it, by one message, to come forward.
#pragma once

#include <windows.h>

namespace single_instance {

constexpr const wchar_t* kName = L"{2266E930-7040-4A6B-B7C8-E44663785cdd}";
constexpr UINT kShowMessage = 11123;

}  // namespace single_instance
