/*
 * Supplies the bridge used without a page, whose methods only log, and the lookup that prefers an
 * installed one.
 */
#include "platform/device/host_page.h"

#include <string>

#include "platform/engine/log.h"

namespace device {
namespace {

// Whoever installs a page must reset this before destroying it, or hostPage() returns a dangling
// reference.
HostPage* gPage = nullptr;

} // namespace

void HostPage::call(std::string_view function, std::string_view argument) {
    engine::logInfo("page: no page to call " + std::string(function) + "(\"" +
                    std::string(argument) + "\")");
}

void HostPage::evaluate(std::string_view script) {
    engine::logInfo("page: no page to evaluate " + std::string(script));
}

HostPage& hostPage() {
    static HostPage fallback;
    return gPage ? *gPage : fallback;
}

void setHostPage(HostPage* page) {
    gPage = page;
}

} // namespace device
