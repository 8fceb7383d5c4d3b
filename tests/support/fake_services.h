// Stand-ins for what lies outside the game, each installed for the life of one object: the
// host page and the ad service record every call made to them, in order, in one shared
// journal of lines; the device has a chosen platform and reachability and records the
// addresses it is asked to open. Header-only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/ad_service.h"
#include "platform/device/device.h"
#include "platform/device/host_page.h"

namespace fakes {

using Calls = std::vector<std::string>;

// Lines "call onVideoAds(onVideo)" and "evaluate adinplayAds()".
class RecordingHostPage : public device::HostPage {
public:
    explicit RecordingHostPage(Calls& calls) : calls_(&calls) { device::setHostPage(this); }
    ~RecordingHostPage() override { device::setHostPage(nullptr); }
    RecordingHostPage(const RecordingHostPage&) = delete;
    RecordingHostPage& operator=(const RecordingHostPage&) = delete;

    void call(std::string_view function, std::string_view argument) override {
        calls_->push_back("call " + std::string(function) + "(" + std::string(argument) + ")");
    }
    void evaluate(std::string_view script) override {
        calls_->push_back("evaluate " + std::string(script));
    }

private:
    Calls* calls_;
};

// Lines "ads initialize", "ads create UNIT", "ads load UNIT", "ads isLoaded UNIT", "ads show
// UNIT"; interstitials report `loaded` once loaded.
class RecordingAdService : public device::AdService {
public:
    explicit RecordingAdService(Calls& calls, bool loaded = false)
        : calls_(&calls), loaded_(loaded) {
        device::setAdService(this);
    }
    ~RecordingAdService() override { device::setAdService(nullptr); }
    RecordingAdService(const RecordingAdService&) = delete;
    RecordingAdService& operator=(const RecordingAdService&) = delete;

    int completions = 0; // completion callbacks handed over
    void initialize(const std::function<void()>& onComplete) override {
        calls_->push_back("ads initialize");
        if (onComplete) {
            ++completions;
            onComplete();
        }
    }
    std::shared_ptr<device::InterstitialAd> createInterstitial(const std::string& unit) override {
        calls_->push_back("ads create " + unit);
        return std::make_shared<Interstitial>(unit, *calls_, loaded_);
    }

private:
    class Interstitial : public device::InterstitialAd {
    public:
        Interstitial(const std::string& unit, Calls& calls, bool fills)
            : InterstitialAd(unit), calls_(&calls), fills_(fills) {}
        void load(const device::AdRequest&) override {
            calls_->push_back("ads load " + adUnitId());
            loaded_ = fills_;
        }
        bool isLoaded() const override {
            calls_->push_back("ads isLoaded " + adUnitId());
            return loaded_;
        }
        void show() override {
            calls_->push_back("ads show " + adUnitId());
            loaded_ = false;
        }

    private:
        Calls* calls_;
        bool fills_;
        bool loaded_ = false;
    };

    Calls* calls_;
    bool loaded_;
};

class FakeDevice : public device::Device {
public:
    explicit FakeDevice(device::Platform platform = device::Platform::Other,
                        device::Reachability reach = device::Reachability::ReachableViaLocalArea)
        : platform_(platform), reach_(reach) {
        device::setCurrent(this);
    }
    ~FakeDevice() override { device::setCurrent(nullptr); }
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    device::Platform platform() const override { return platform_; }
    device::Reachability reachability() const override { return reach_; }
    void setReachability(device::Reachability r) { reach_ = r; }
    void openUrl(std::string_view url) override { opened.emplace_back(url); }
    bool closesOnQuit() const override { return closesOnQuit_; }
    // As a web page: quitting would not close the game.
    void inAPage() { closesOnQuit_ = false; }

    std::vector<std::string> opened;

private:
    device::Platform platform_;
    device::Reachability reach_;
    bool closesOnQuit_ = true;
};

} // namespace fakes
