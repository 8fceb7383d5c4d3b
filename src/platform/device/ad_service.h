// The ad service the game asks for interstitial ads: initialise, create an interstitial for an
// ad unit, load it, ask whether it is loaded, show it. The service installed by default is a
// small layer of ours that logs every call and never has an ad loaded, so the game's rules
// around ads (counting, showing only what is loaded) run unchanged on every platform. A build
// with a real ad SDK, or a test, installs its own service.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace device {

// What an ad is loaded for; the default request asks for nothing in particular.
struct AdRequest {};

class InterstitialAd {
public:
    explicit InterstitialAd(std::string adUnitId);
    virtual ~InterstitialAd() = default;
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    virtual void load(const AdRequest& request);
    virtual bool isLoaded() const { return false; }
    // Shows the ad if one is loaded.
    virtual void show();
    const std::string& adUnitId() const { return adUnitId_; }

private:
    std::string adUnitId_;
};

class AdService {
public:
    virtual ~AdService() = default;
    // `onComplete` runs once the service is ready (at once for the default layer).
    virtual void initialize(const std::function<void()>& onComplete);
    virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId);
};

// The installed service; the default layer when none is installed.
AdService& ads();
// Installs a service (not owned); nullptr restores the default layer.
void setAdService(AdService* service);

} // namespace device
