// The desktop device: identifier, reachability from route tables, URL filter, volume and
// sound going to the mixer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/sounds/sound_source.h"
#include "platform/backend/sdl/audio.h"
#include "platform/backend/sdl/desktop_device.h"
#include "platform/device/sound_source.h"
#include "platform/engine/log.h"

namespace {

using device::Reachability;
using sdlbackend::hasDefaultRoute;
using sdlbackend::hasDefaultRoute6;

// Checks the desktop device from the bottom up: first the free functions that judge route tables,
// machine ids and addresses given as strings, then DesktopDevice itself. The constants here are
// sample lines in the layout of Linux's IPv4 and IPv6 route tables, joined to build whole tables.
// DeviceFiles writes such text to a directory of its own, and def() points the device at those
// paths, so the machine's real files do not affect the results. A test that changes a route file
// must call refreshReachability() before reading the new state.
const char* kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// Up, but with a nonzero destination and mask: a route to the local network only, not a default
// route.
const char* kLan = "eth0\t0010A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
// Destination and mask are zero, which makes it the default route; flags 0003 are up (1) plus
// gateway (2).
const char* kDefault = "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
// The same route with flags 0002: the gateway bit is there but the up bit is not.
const char* kDefaultDown = "eth0\t00000000\t0100A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n";

// Zero destination and prefix length look like a default route, but flags 00200200 hold the reject
// bit (0200) and lack the up bit (0001).
const char* kV6Lo =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
// A link-local route: it is up, but its prefix length is hex 40, that is 64 bits, so it is no
// default.
const char* kV6Link =
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n";
const char* kV6Default =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fe800000000000000000000000000001 00000400 00000001 00000000 00000003     eth0\n";

TEST(RouteTable, DefaultRouteThatIsUpCounts) {
    // The default route comes second, so the search must go on past a route that does not match.
    EXPECT_TRUE(hasDefaultRoute(std::string(kHeader) + kLan + kDefault));
    EXPECT_FALSE(hasDefaultRoute(std::string(kHeader) + kLan));
    EXPECT_FALSE(hasDefaultRoute(std::string(kHeader) + kDefaultDown));
    EXPECT_FALSE(hasDefaultRoute(kHeader));
    EXPECT_FALSE(hasDefaultRoute(""));
    // The header line is never a route, even if it looked like one.
    EXPECT_FALSE(hasDefaultRoute(kDefault));
}

TEST(RouteTable, Ipv6DefaultRouteCountsButLoopbackRejectDoesNot) {
    EXPECT_FALSE(hasDefaultRoute6(std::string(kV6Lo) + kV6Link));
    EXPECT_TRUE(hasDefaultRoute6(std::string(kV6Lo) + kV6Link + kV6Default));
    // Lines without the expected fields are skipped, not taken for routes.
    EXPECT_FALSE(hasDefaultRoute6("garbage line\n\n"));
}

TEST(DeviceId, IsAStableHashOfTheMachineId) {
    // The trailing newline, as the file would have it, must not change the hash, while one
    // different last digit must.
    const std::string a = sdlbackend::deviceIdFromMachineId("0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ(a, sdlbackend::deviceIdFromMachineId("0123456789abcdef0123456789abcdef"));
    EXPECT_NE(a, sdlbackend::deviceIdFromMachineId("0123456789abcdef0123456789abcdee"));
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(a.find("0123456789abcdef"), std::string::npos); // the raw id does not show
    // Nothing is left to hash once whitespace is trimmed, so the result is the fixed text "n/a".
    EXPECT_EQ(sdlbackend::deviceIdFromMachineId(""), "n/a");
    EXPECT_EQ(sdlbackend::deviceIdFromMachineId(" \n"), "n/a");
}

TEST(OpenUrl, OnlyWebAddressesPass) {
    EXPECT_TRUE(sdlbackend::isOpenableUrl("https://example.org/page?a=1&b=2"));
    EXPECT_TRUE(sdlbackend::isOpenableUrl("http://example.org"));
    // The scheme is matched without regard to case, but a scheme with nothing after it is refused.
    EXPECT_TRUE(sdlbackend::isOpenableUrl("HTTPS://example.org"));
    EXPECT_FALSE(sdlbackend::isOpenableUrl("https://"));
    EXPECT_FALSE(sdlbackend::isOpenableUrl("file:///etc/passwd"));
    EXPECT_FALSE(sdlbackend::isOpenableUrl("javascript:alert(1)"));
    EXPECT_FALSE(sdlbackend::isOpenableUrl("ftp://example.org"));
    EXPECT_FALSE(sdlbackend::isOpenableUrl("--help"));
    // A space or line break anywhere in the address refuses it, even after a valid start.
    EXPECT_FALSE(sdlbackend::isOpenableUrl("https://example.org/a b"));
    EXPECT_FALSE(sdlbackend::isOpenableUrl("https://example.org/\n--x"));
    EXPECT_FALSE(sdlbackend::isOpenableUrl(""));
}

class DeviceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // files.
        dir = std::filesystem::temp_directory_path() /
              ("arena-device-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        const auto p = dir / name;
        // Replaces any earlier content. The temporary stream closes at the end of the statement,
        // so the text is on file before the device reads it.
        std::ofstream(p) << text;
        return p.string();
    }
    // The files need not exist; tests leave some out on purpose. The opener /bin/true does nothing
    // and succeeds, so no browser starts.
    sdlbackend::DesktopDeviceDef def(sdlbackend::Mixer* mixer = nullptr) {
        return {.mixer = mixer,
                .machineIdFile = (dir / "machine-id").string(),
                .routeFile = (dir / "route").string(),
                .route6File = (dir / "ipv6_route").string(),
                .refreshSeconds = 0,
                .opener = "/bin/true"};
    }
    std::filesystem::path dir;
};

TEST_F(DeviceFiles, IdentifierComesFromTheMachineIdFile) {
    {
        // No machine-id file has been written yet, and a missing file gives the same "n/a" as an
        // empty one.
        sdlbackend::DesktopDevice none(def());
        EXPECT_EQ(none.uniqueId(), "n/a");
        EXPECT_EQ(none.platform(), device::Platform::Other);
    }
    write("machine-id", "5c2f0e8f3b3d4c6e9a1b2c3d4e5f6a7b\n");
    sdlbackend::DesktopDevice dev(def());
    EXPECT_EQ(dev.uniqueId(),
              sdlbackend::deviceIdFromMachineId("5c2f0e8f3b3d4c6e9a1b2c3d4e5f6a7b"));
}

TEST_F(DeviceFiles, ReachabilityFollowsTheRouteTables) {
    write("route", std::string(kHeader) + kDefault);
    sdlbackend::DesktopDevice dev(def());
    // No refresh has been called: the constructor has already read the tables.
    EXPECT_EQ(dev.reachability(), Reachability::ReachableViaLocalArea);

    write("route", std::string(kHeader) + kLan);
    dev.refreshReachability();
    EXPECT_EQ(dev.reachability(), Reachability::NotReachable);

    // The IPv4 table still has only its local route, so the IPv6 default alone must be enough.
    write("ipv6_route", std::string(kV6Lo) + kV6Default);
    dev.refreshReachability();
    EXPECT_EQ(dev.reachability(), Reachability::ReachableViaLocalArea);

    std::filesystem::remove(dir / "route");
    std::filesystem::remove(dir / "ipv6_route");
    // With both files gone the refresh reports no connection instead of keeping the last answer.
    dev.refreshReachability();
    EXPECT_EQ(dev.reachability(), Reachability::NotReachable);
}

TEST_F(DeviceFiles, RefusedAddressesAreNotOpened) {
    sdlbackend::DesktopDevice dev(def());
    engine::LogCapture log;
    dev.openUrl("file:///etc/passwd");
    EXPECT_TRUE(log.contains("device: refused to open a non-web address"));
    EXPECT_FALSE(log.contains("device: open file:///etc/passwd"));
    // Drops the refusal, so the next check sees only what the second call logs.
    log.clear();
    dev.openUrl("https://example.org/rate");
    EXPECT_TRUE(log.contains("device: open https://example.org/rate"));
}

TEST_F(DeviceFiles, VolumeAndSoundsGoToTheMixer) {
    sounds::installSoundSource();
    sdlbackend::Mixer mixer({.openDevice = false});
    device::setSoundSource(nullptr); // the mixer took its sounds when it was made
    sdlbackend::DesktopDevice dev(def(&mixer));
    dev.setMasterVolume(0.25f);
    EXPECT_FLOAT_EQ(mixer.volume(), 0.25f);
    EXPECT_FLOAT_EQ(dev.masterVolume(), 0.25f);
    dev.setMasterVolume(3);
    EXPECT_FLOAT_EQ(mixer.volume(), 1);
    dev.setMasterVolume(-1);
    EXPECT_FLOAT_EQ(mixer.volume(), 0);
    dev.playSound("hit");
    // With no audio device and no call to mix(), the voice never runs out, so the count stays at 1
    // and shows that the unknown name adds nothing.
    EXPECT_EQ(mixer.playing(), 1);
    dev.playSound("no_such_sound");
    EXPECT_EQ(mixer.playing(), 1);
}

TEST_F(DeviceFiles, WithoutAMixerSoundIsSilentlySkipped) {
    sdlbackend::DesktopDevice dev(def());
    dev.setMasterVolume(0.5f);
    dev.playSound("shot");
    // The device keeps the volume itself, so it reads back even with no mixer to pass it to.
    EXPECT_FLOAT_EQ(dev.masterVolume(), 0.5f);
}

} // namespace
