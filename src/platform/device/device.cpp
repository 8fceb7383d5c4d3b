/*
 * Holds the process-wide device pointer and a default built on first use; an installed device must
 * be uninstalled before it is destroyed.
 */
#include "platform/device/device.h"

#include "platform/engine/log.h"

namespace device {
namespace {

Device& fallback() {
    static Device d;
    return d;
}
Device* gDevice = nullptr;

} // namespace

void Device::openUrl(std::string_view url) {
    engine::logInfo("device: open " + std::string(url));
}

Device& current() {
    return gDevice ? *gDevice : fallback();
}

void setCurrent(Device* device) {
    gDevice = device;
}

} // namespace device
