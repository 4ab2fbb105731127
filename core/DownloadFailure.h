// The download-failed page's line under its fixed texts: what went wrong with the last
// download, in the user's language.
#pragma once

#include <string>

#include "net/TransferFailure.h"

// zh_CN and en_US; every other language gets the English text. Empty for kNone.
std::wstring downloadFailureText(utility::FailureCause cause, const std::wstring& language);
