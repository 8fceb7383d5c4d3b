/*
 * Provides the default ad layer and the process-wide pointer that can replace it. ads() looks at
 * the pointer on each call, so a newly installed service takes effect at the next call, but ads
 * created earlier keep their type.
 */
#include "platform/device/ad_service.h"

#include "platform/engine/log.h"

namespace device {
namespace {

AdService* gService = nullptr;

} // namespace

InterstitialAd::InterstitialAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

void InterstitialAd::load(const AdRequest&) {
    engine::logInfo("ads: load interstitial " + adUnitId_);
}

void InterstitialAd::show() {
    engine::logInfo("ads: show interstitial " + adUnitId_ + ": nothing is loaded");
}

void AdService::initialize(const std::function<void()>& onComplete) {
    engine::logInfo("ads: initialize");
    if (onComplete) {
        // Runs before initialize returns, so whatever the callback uses must be ready beforehand.
        onComplete();
    }
}

std::shared_ptr<InterstitialAd> AdService::createInterstitial(const std::string& adUnitId) {
    engine::logInfo("ads: interstitial created for unit " + adUnitId);
    return std::make_shared<InterstitialAd>(adUnitId);
}

AdService& ads() {
    static AdService fallback;
    return gService ? *gService : fallback;
}

void setAdService(AdService* service) {
    gService = service;
}

} // namespace device
