/*
 * Asks the device for its platform at each call; whatever is not an iPhone gets the Android
 * address.
 */
#include "ads/rating_button.h"

#include "core/game_config.h"
#include "platform/device/device.h"

void RatingButton::openStorePage() {
    device::Device& d = device::current();
    const config::GameConfig& c = config::get();
    d.openUrl(d.platform() == device::Platform::IPhone ? c.iosStoreUrl : c.androidStoreUrl);
}
