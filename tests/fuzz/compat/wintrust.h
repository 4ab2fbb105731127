// Authenticode constants for the native fuzz build (see windows.h here).
#pragma once

#include <windows.h>

#define WIN_CERT_TYPE_PKCS_SIGNED_DATA 0x0002
#define TRUST_E_NOSIGNATURE ((LONG)0x800B0100L)
