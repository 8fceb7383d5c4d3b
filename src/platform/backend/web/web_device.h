// The device services of the web build. The platform is read from navigator.userAgent once
// (Android; iPhone, iPad and iPod, and an iPad that calls itself a Mac but has a touch screen,
// count as iPhone; anything else is Other). The identifier is a random 32-hex-digit id kept in
// localStorage under kDeviceIdKey, "n/a" when storage is unavailable. Reachability is
// navigator.onLine. Open URL opens http(s) addresses in a new tab with noopener. Sounds are those
// of the installed sound source (device/sound_source.h), handed to the page when the device is
// made, played through WebAudio at the master volume (silent until the first
// user gesture lets the page start audio). Quit is left to the app (web_app.h); the page stays
// open, so quitting does not close the game.
#pragma once

#include <string>
#include <string_view>

#include "platform/device/device.h"

namespace webbackend {

class WebDevice : public device::Device {
public:
    static constexpr const char* kDeviceIdKey = "arena-device-id";
    static constexpr int kSampleRate = 44100;

    // Reads the platform and the identifier, and hands the sound source's sounds to
    // the page.
    WebDevice();

    device::Platform platform() const override { return platform_; }
    std::string uniqueId() const override { return uniqueId_; }
    device::Reachability reachability() const override;
    void openUrl(std::string_view url) override;
    void setMasterVolume(float volume) override;
    void playSound(std::string_view name) override;
    bool closesOnQuit() const override { return false; }

private:
    device::Platform platform_ = device::Platform::Other;
    std::string uniqueId_ = "n/a";
};

// The pieces above, apart for reading.
device::Platform platformFromUserAgent(std::string_view userAgent, int maxTouchPoints);
// Only http and https addresses without spaces or control characters may be opened.
bool isOpenableUrl(std::string_view url);

} // namespace webbackend
