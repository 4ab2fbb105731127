// The configuration service's answers: the variant properties document, the game's "data"
// form, the "result" list and the launch settings. The document is parsed as the model
// parses it; every member the model reads is read with the model's typed reads, and every
// string anywhere in the answer goes through the safe-value checks.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "SafeValueChecks.h"
#include "core/ConfigJson.h"
#include "core/EmulatorVariant.h"
#include "platform/TextCodec.h"

namespace {

const char* const kTextMembers[] = {
    "ver", "url", "url_spare", "vershow", "packageName", "installFileName", "installApkUrl", "playerLoadingBgV",
    "playerLoadingBgH", "startupTitle", "desktopGameIco", "desktopGameName", "installBg", "resolution",
    "app_download_url", "app_package_name", "gamename", "game_slt_url", "gameid", "xapk", "from_appstore",
    "launch_h", "launch_V", "title", "runapp", "qqlink", "shortcutname", "shortcuturl", "heapsize",
};
const char* const kNumberMembers[] = {"generateIcon", "gameid", "cleanmodel", "blockAds", "xapk", "ad", "runappstore"};

void readMembers(const rapidjson::Value& object) {
    std::wstring text;
    int number = 0;
    bool flag = false;
    for (const char* name : kTextMembers) {
        if (configjson::readUtf8(object, name, text)) fuzz::checkSafeValues(text);
        if (configjson::readAnsi(object, name, text)) fuzz::checkSafeValues(text);
    }
    for (const char* name : kNumberMembers) {
        if (configjson::readInt(object, name, number)) (void)std::to_wstring(number);
    }
    (void)configjson::readBool(object, "root", flag);
}

// Every string of the document, however deep, as a value the service could put anywhere.
void checkStrings(const rapidjson::Value& value, int depth) {
    if (depth > 64) return;
    if (value.IsString()) {
        fuzz::checkSafeValues(codec::fromUtf8(std::string(value.GetString(), value.GetStringLength())));
    } else if (value.IsArray()) {
        for (const rapidjson::Value& element : value.GetArray()) checkStrings(element, depth + 1);
    } else if (value.IsObject()) {
        for (const auto& member : value.GetObject()) {
            fuzz::checkSafeValues(codec::fromUtf8(std::string(member.name.GetString(), member.name.GetStringLength())));
            checkStrings(member.value, depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject()) return 0;

    readMembers(document);
    for (int variant = 0; variant < EmulatorVariant::kCount; ++variant) {
        const auto it = document.FindMember(codec::toUtf8(EmulatorVariant::row(variant).propertiesKey).c_str());
        if (it != document.MemberEnd()) readMembers(it->value);
    }
    const auto form = document.FindMember("data");
    if (form != document.MemberEnd()) readMembers(form->value);
    const auto list = document.FindMember("result");
    if (list != document.MemberEnd() && list->value.IsArray()) {
        for (const rapidjson::Value& element : list->value.GetArray()) readMembers(element);
    }
    checkStrings(document, 0);
    return 0;
}
