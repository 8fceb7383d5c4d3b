// The ad service the game asks for interstitial ads. Until a real ad SDK is wired in, this
// layer logs what it is asked and never has an ad loaded, so the game's rules around ads
// (counting, showing only when loaded) run unchanged.
#pragma once

#include <functional>
#include <string>

namespace device {

class InterstitialAd {
public:
    explicit InterstitialAd(std::string adUnitId);
    void load();
    bool isLoaded() const { return loaded_; }
    void show();
    const std::string& adUnitId() const { return adUnitId_; }

private:
    std::string adUnitId_;
    bool loaded_ = false;
};

namespace ads {
// Initialises the ad service; the callback runs once it is ready.
void initialize(const std::function<void()>& onComplete);
} // namespace ads

} // namespace device
