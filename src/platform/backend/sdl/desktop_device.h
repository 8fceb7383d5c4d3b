// The device services of the desktop. Platform "other"; the identifier is a hash of
// /etc/machine-id (never the id itself), "n/a" without one; reachability is whether the
// machine has a default route, read from /proc/net/route and /proc/net/ipv6_route at start and
// then every few seconds on a thread of its own, so that asking costs nothing; open URL hands
// http(s) addresses to xdg-open as one argument, without a shell; the master volume and the
// sound effects go to the mixer (which may be absent or silent).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/device/device.h"

namespace sdlbackend {

class Mixer;

struct DesktopDeviceDef {
    Mixer* mixer = nullptr; // not owned; null: silent
    std::string machineIdFile = "/etc/machine-id";
    std::string routeFile = "/proc/net/route";
    std::string route6File = "/proc/net/ipv6_route";
    int refreshSeconds = 10; // 0: no refresh thread (only refreshReachability() updates it)
    std::string opener = "xdg-open";
};

class DesktopDevice : public device::Device {
public:
    explicit DesktopDevice(DesktopDeviceDef def = {});
    ~DesktopDevice() override;
    DesktopDevice(const DesktopDevice&) = delete;
    DesktopDevice& operator=(const DesktopDevice&) = delete;

    device::Platform platform() const override { return device::Platform::Other; }
    std::string uniqueId() const override { return uniqueId_; }
    device::Reachability reachability() const override { return reachability_.load(); }
    void openUrl(std::string_view url) override;
    void setMasterVolume(float volume) override;
    void playSound(std::string_view name) override;

    // Reads the route tables now (the refresh thread does this on its own).
    void refreshReachability();

private:
    void refreshLoop();

    DesktopDeviceDef def_;
    std::string uniqueId_;
    std::atomic<device::Reachability> reachability_{device::Reachability::NotReachable};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread refresher_;
};

// The pieces above, apart for tests.
// A stable 32-hex-digit identifier derived from the machine id; "n/a" for an empty id.
std::string deviceIdFromMachineId(std::string_view machineId);
// True when an IPv4 table (the text of /proc/net/route) has a default route that is up.
bool hasDefaultRoute(std::string_view routeTable);
// The same for IPv6 (/proc/net/ipv6_route); loopback and reject routes do not count.
bool hasDefaultRoute6(std::string_view routeTable);
// Only http and https addresses without spaces or control characters may be opened.
bool isOpenableUrl(std::string_view url);

} // namespace sdlbackend
