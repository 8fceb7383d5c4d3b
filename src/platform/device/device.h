// Services of the device the game runs on: what platform it is, its identifier, whether the
// internet can be reached, opening a web page, the master volume, sound effects and quitting.
// One device per process; the backend installs its own (desktop, web); the default is a
// headless device (platform "other", no identifier, reachable, silent).
#pragma once

#include <string>
#include <string_view>

namespace device {

enum class Platform { Android, IPhone, Other };
enum class Reachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };

class Device {
public:
    virtual ~Device() = default;
    virtual Platform platform() const { return Platform::Other; }
    // "n/a" where the device has none.
    virtual std::string uniqueId() const { return "n/a"; }
    // Must answer at once (a cached result of a check made off the frame).
    virtual Reachability reachability() const { return Reachability::ReachableViaLocalArea; }
    virtual void openUrl(std::string_view url);
    virtual void setMasterVolume(float volume) {
        volume_ = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    }
    float masterVolume() const { return volume_; }
    // Short effects: "shot", "hit", "part_lost", "pickup", "kill".
    virtual void playSound(std::string_view /*name*/) {}
    // Asks the application to end after the current frame.
    virtual void quit() { quitRequested_ = true; }
    // Whether the application's end closes it (its window, its process). A web page cannot
    // close itself: there the end would only leave a still picture of the game on the page.
    virtual bool closesOnQuit() const { return true; }
    bool quitRequested() const { return quitRequested_; }

private:
    float volume_ = 1;
    bool quitRequested_ = false;
};

Device& current();
// Installs the backend's device (not owned); nullptr restores the headless default.
void setCurrent(Device* device);

} // namespace device
