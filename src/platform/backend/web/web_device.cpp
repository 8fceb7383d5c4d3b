/*
 * Connects the game's device services to the page's ArenaWeb object through small EM_JS calls. The
 * constructor settles what stays fixed, the platform and the id, then hands the page the sound
 * samples under their names, so that playing one later sends just its name. Reachability is asked
 * of the page on each call. Strings from the page arrive as malloc'd memory and pass through
 * adopt, which copies and frees them.
 */
#include "platform/backend/web/web_device.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/device/sound_source.h"
#include "platform/engine/log.h"

// Strings to the module: malloc'd UTF-8 (freed by adopt below), null for none.
EM_JS(char*, webjs_device_user_agent, (), { return ArenaWeb.toWasm(ArenaWeb.device.userAgent()); });
EM_JS(int, webjs_device_touch_points, (), { return ArenaWeb.device.touchPoints(); });
EM_JS(int, webjs_device_online, (), { return ArenaWeb.device.online() ? 1 : 0; });
EM_JS(char*, webjs_device_id, (const char* key),
      { return ArenaWeb.toWasm(ArenaWeb.device.id(UTF8ToString(key))); });
EM_JS(void, webjs_device_open_url, (const char* url), { ArenaWeb.device.open(UTF8ToString(url)); });
EM_JS(void, webjs_audio_define, (const char* name, const float* samples, int count, int rate),
      { ArenaWeb.audio.defineSound(UTF8ToString(name), samples, count, rate); });
EM_JS(void, webjs_audio_listen, (), { ArenaWeb.audio.listen(); });
EM_JS(void, webjs_audio_volume, (float volume), { ArenaWeb.audio.setVolume(volume); });
EM_JS(void, webjs_audio_play, (const char* name, int len),
      { ArenaWeb.audio.play(UTF8ToString(name, len)); });

namespace webbackend {
namespace {

// Takes a string the page allocated with malloc.
std::string adopt(char* p) {
    // Null becomes an empty string, which the constructor reads as no id. Call this once per
    // pointer, since it frees it.
    if (!p) {
        return {};
    }
    std::string s(p);
    std::free(p);
    return s;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

device::Platform platformFromUserAgent(std::string_view ua, int maxTouchPoints) {
    if (contains(ua, "Android")) {
        return device::Platform::Android;
    }
    // Safari on an iPad can present itself as a Macintosh, so touch points decide: "Macintosh"
    // with 5 gives IPhone, with 0 gives Other.
    if (contains(ua, "iPhone") || contains(ua, "iPad") || contains(ua, "iPod") ||
        (contains(ua, "Macintosh") && maxTouchPoints > 1)) {
        return device::Platform::IPhone;
    }
    return device::Platform::Other;
}

bool isOpenableUrl(std::string_view url) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        return false;
    }
    // Unsigned matters: as signed char, UTF-8 bytes from 0x80 up would be negative and fail the
    // test for 0x20 and below.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

WebDevice::WebDevice() {
    platform_ =
        platformFromUserAgent(adopt(webjs_device_user_agent()), webjs_device_touch_points());
    if (std::string id = adopt(webjs_device_id(kDeviceIdKey)); !id.empty()) {
        uniqueId_ = std::move(id);
    } else {
        engine::logWarning("device: no localStorage; the device id is \"n/a\"");
    }
    for (const auto& [name, samples] : device::makeSounds(kSampleRate)) {
        webjs_audio_define(name.c_str(), samples.data(), static_cast<int>(samples.size()),
                           kSampleRate);
    }
    webjs_audio_listen();
}

device::Reachability WebDevice::reachability() const {
    return webjs_device_online() ? device::Reachability::ReachableViaLocalArea
                                 : device::Reachability::NotReachable;
}

void WebDevice::openUrl(std::string_view url) {
    if (!isOpenableUrl(url)) {
        engine::logWarning("device: not opening \"" + std::string(url) + "\"");
        return;
    }
    // The copy supplies the terminating NUL that a string_view need not have.
    webjs_device_open_url(std::string(url).c_str());
}

void WebDevice::setMasterVolume(float volume) {
    device::Device::setMasterVolume(volume);
    // Sends the value read back after the base call, not the raw argument, so the page follows
    // what the base class reports.
    webjs_audio_volume(masterVolume());
}

void WebDevice::playSound(std::string_view name) {
    // The length goes along because the view may not end in a NUL.
    webjs_audio_play(name.data(), static_cast<int>(name.size()));
}

} // namespace webbackend
