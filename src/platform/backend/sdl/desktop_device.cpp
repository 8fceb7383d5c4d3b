/*
 * Answers the engine's questions about the machine from a few small text files, and passes links
 * and sounds on to other programs and the mixer. The parsing is in free functions that take plain
 * text, and DesktopDevice feeds them file contents. The constructor hashes the machine id, reads
 * the route tables once on the calling thread, then starts a thread that repeats the route check.
 * The outcome crosses threads through one atomic; the mutex and condition variable exist to stop
 * that thread, which the destructor joins.
 */
#include "platform/backend/sdl/desktop_device.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/backend/sdl/audio.h"
#include "platform/engine/log.h"

namespace sdlbackend {
namespace {

// Reads in chunks up to the end because files under /proc report a size of zero. A file that
// cannot be opened gives an empty string, which callers take as no id or no routes. The size test
// stops the text at 1 MiB, 256 full chunks.
std::string readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::string text;
    char buf[4096];
    while (in && text.size() < (1u << 20)) {
        in.read(buf, sizeof buf);
        text.append(buf, static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

std::uint64_t fnv1a(std::string_view text, std::uint64_t seed) {
    std::uint64_t h = seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string f;
    while (in >> f) {
        out.push_back(f);
    }
    return out;
}

unsigned long hexValue(const std::string& s) {
    return std::strtoul(s.c_str(), nullptr, 16);
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

} // namespace

std::string deviceIdFromMachineId(std::string_view machineId) {
    while (!machineId.empty() && std::isspace(static_cast<unsigned char>(machineId.back()))) {
        machineId.remove_suffix(1);
    }
    while (!machineId.empty() && std::isspace(static_cast<unsigned char>(machineId.front()))) {
        machineId.remove_prefix(1);
    }
    if (machineId.empty()) {
        return "n/a";
    }
    // Salted so the id says nothing about the machine id other programs see.
    const std::string salted = "arena-device:" + std::string(machineId);
    char out[33];
    // Two hashes of the same text from different seeds, 16 zero-padded digits each, fill 32
    // characters; the 33rd byte is the terminator.
    std::snprintf(out, sizeof out, "%016llx%016llx",
                  static_cast<unsigned long long>(fnv1a(salted, 14695981039346656037ull)),
                  static_cast<unsigned long long>(fnv1a(salted, 0x84222325cbf29ce4ull)));
    return out;
}

bool hasDefaultRoute(std::string_view routeTable) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line is a header.
    std::istringstream in{std::string(routeTable)};
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const auto f = fields(line);
        // Destination and mask both zero match every address. With flags 0003 the up bit is set
        // and the reject bit is not, so the line counts; 0201 fails on the reject bit.
        if (f.size() >= 8 && f[0] != "lo" && f[1] == "00000000" && f[7] == "00000000" &&
            (hexValue(f[3]) & kRouteUp) && !(hexValue(f[3]) & kRouteReject)) {
            return true;
        }
    }
    return false;
}

bool hasDefaultRoute6(std::string_view routeTable) {
    // dest prefixlen src srcprefixlen nexthop metric refcnt use flags iface; no header.
    std::istringstream in{std::string(routeTable)};
    std::string line;
    while (std::getline(in, line)) {
        const auto f = fields(line);
        if (f.size() >= 10 && f[0] == std::string(32, '0') && f[1] == "00" && f[9] != "lo" &&
            (hexValue(f[8]) & kRouteUp) && !(hexValue(f[8]) & kRouteReject)) {
            return true;
        }
    }
    return false;
}

bool isOpenableUrl(std::string_view url) {
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://")) {
        return false;
    }
    const std::size_t scheme = url[4] == ':' ? 7 : 8;
    if (url.size() <= scheme || url.size() > 4096) {
        return false;
    }
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // The unsigned cast lets UTF-8 bytes from 0x80 up pass; as negative chars they would
        // compare below 0x20.
        return u <= 0x20 || u == 0x7f;
    });
}

DesktopDevice::DesktopDevice(DesktopDeviceDef def) : def_(std::move(def)) {
    uniqueId_ = deviceIdFromMachineId(readSmallFile(def_.machineIdFile));
    if (def_.mixer) {
        def_.mixer->setVolume(masterVolume());
    }
    // Two reads of small kernel tables: cheap, and done before the first frame.
    refreshReachability();
    if (def_.refreshSeconds > 0) {
        refresher_ = std::thread([this] { refreshLoop(); });
    }
}

DesktopDevice::~DesktopDevice() {
    {
        // The flag is set under the mutex, or the thread could miss the wake-up between testing it
        // and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (refresher_.joinable()) {
        refresher_.join();
    }
}

void DesktopDevice::refreshReachability() {
    const bool up = hasDefaultRoute(readSmallFile(def_.routeFile)) ||
                    hasDefaultRoute6(readSmallFile(def_.route6File));
    reachability_.store(up ? device::Reachability::ReachableViaLocalArea
                           : device::Reachability::NotReachable);
}

void DesktopDevice::refreshLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A timeout returns false and leads to another read; a set flag returns true and ends the
    // loop.
    while (!wake_.wait_for(lock, std::chrono::seconds(def_.refreshSeconds),
                           [this] { return stopping_; })) {
        // Files are read without the mutex, so the destructor can set the flag meanwhile.
        lock.unlock();
        refreshReachability();
        lock.lock();
    }
}

void DesktopDevice::openUrl(std::string_view url) {
    if (!isOpenableUrl(url)) {
        engine::logWarning("device: refused to open a non-web address");
        return;
    }
    engine::logInfo("device: open " + std::string(url));
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::string opener = def_.opener;
    std::string arg(url);
    char* argv[] = {opener.data(), arg.data(), nullptr};
    const pid_t child = fork();
    if (child < 0) {
        engine::logError("device: cannot start " + opener);
        return;
    }
    if (child == 0) {
        // The grandchild runs the opener; the child exits at once so nothing is left to reap.
        if (fork() == 0) {
            setsid();
            execvp(argv[0], argv);
            // _exit skips the exit handlers and buffered output copied from the parent, which must
            // not run twice.
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    // Reaps the child, which exits right after its own fork, so the wait does not last as long as
    // the opener.
    waitpid(child, &status, 0);
}

void DesktopDevice::setMasterVolume(float volume) {
    Device::setMasterVolume(volume);
    if (def_.mixer) {
        def_.mixer->setVolume(masterVolume());
    }
}

void DesktopDevice::playSound(std::string_view name) {
    if (def_.mixer) {
        def_.mixer->play(name);
    }
}

} // namespace sdlbackend
