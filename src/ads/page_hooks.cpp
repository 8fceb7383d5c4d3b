/*
 * Each start step hands the host page one fixed pair of strings and keeps no state.
 */
#include "ads/page_hooks.h"

#include "platform/device/host_page.h"

void facebook_loading::start() {
    device::hostPage().call("onFacebookload", "onFacebookload");
}

void html_adsoff::start() {
    device::hostPage().call("offVideoAds", "offVideo");
}

void html_adson::start() {
    device::hostPage().call("onVideoAds", "onVideo");
}
