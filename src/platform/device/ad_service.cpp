#include "platform/device/ad_service.h"

#include "platform/engine/log.h"

namespace device {

InterstitialAd::InterstitialAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {
    engine::logInfo("ads: interstitial created for unit " + adUnitId_);
}

void InterstitialAd::load() {
    engine::logInfo("ads: load interstitial " + adUnitId_);
}

void InterstitialAd::show() {
    if (loaded_) {
        engine::logInfo("ads: show interstitial " + adUnitId_);
        loaded_ = false;
    }
}

namespace ads {
void initialize(const std::function<void()>& onComplete) {
    engine::logInfo("ads: initialize");
    if (onComplete) {
        onComplete();
    }
}
} // namespace ads

} // namespace device
