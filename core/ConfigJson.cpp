/*
 * Reads one named member of a JSON object into a typed out-parameter. Strings become wide text
 * through the platform codec, read either as UTF-8 or as the system code page. Each reader finds
 * the member through the shared lookup and returns false, leaving out unchanged, when the value is
 * not an object, the member is absent, or it has another type.
 */
#include "core/ConfigJson.h"

#include "platform/TextCodec.h"

namespace configjson {
namespace {

// FindMember is only valid on objects, so any other value is answered with null here and the
// readers can be handed anything.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

}  // namespace

bool readUtf8(const rapidjson::Value& object, const char* name, std::wstring& out) {
    const rapidjson::Value* value = member(object, name);
    if (value == nullptr || !value->IsString()) return false;
    // Building the string from pointer and length keeps any embedded NUL characters that the JSON
    // text escaped.
    out = codec::fromUtf8(std::string(value->GetString(), value->GetStringLength()));
    return true;
}

bool readAnsi(const rapidjson::Value& object, const char* name, std::wstring& out) {
    const rapidjson::Value* value = member(object, name);
    if (value == nullptr || !value->IsString()) return false;
    out = codec::fromAnsi(std::string(value->GetString(), value->GetStringLength()));
    return true;
}

bool readInt(const rapidjson::Value& object, const char* name, int& out) {
    const rapidjson::Value* value = member(object, name);
    if (value == nullptr || !value->IsInt()) return false;
    out = value->GetInt();
    return true;
}

bool readBool(const rapidjson::Value& object, const char* name, bool& out) {
    const rapidjson::Value* value = member(object, name);
    if (value == nullptr || !value->IsBool()) return false;
    out = value->GetBool();
    return true;
}

}  // namespace configjson
