// Typed reads of the configuration service's JSON members: a member of the wrong type
// counts as absent.
#pragma once

#include <rapidjson/document.h>

#include <string>

namespace configjson {

bool readUtf8(const rapidjson::Value& object, const char* name, std::wstring& out);
bool readAnsi(const rapidjson::Value& object, const char* name, std::wstring& out);  // system code page
bool readInt(const rapidjson::Value& object, const char* name, int& out);            // fits 32 bits
bool readBool(const rapidjson::Value& object, const char* name, bool& out);

}  // namespace configjson
