/*
 * Forwards three scene moments to the host page, one call per component, and keeps no state.
 */
#include "ads/page_hooks.h"

#include "platform/device/host_page.h"

void GameLoadedHook::start() {
    device::hostPage().call("onFacebookload", "onFacebookload");
}

void AdsOffHook::start() {
    device::hostPage().call("offVideoAds", "offVideo");
}

void AdsOnHook::start() {
    device::hostPage().call("onVideoAds", "onVideo");
}
