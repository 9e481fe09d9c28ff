// Application services: quit, version, internet reachability, screen orientation, random integers.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace folio {

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};

enum class ScreenOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};

class Application {
public:
    // Only raises a flag that stays set; whoever runs the frames has to read QuitRequested and
    // stop.
    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }

    const std::string& Version() const { return version; }
    void SetVersion(std::string v) { version = std::move(v); }

    NetworkReachability Reachability() const { return reachability; }
    void SetReachability(NetworkReachability r) { reachability = r; }

    ScreenOrientation Orientation() const { return orientation; }
    // Counts calls, not differences: setting the same orientation twice adds two.
    void SetOrientation(ScreenOrientation o) {
        orientation = o;
        ++orientationChanges;
    }
    int OrientationChanges() const { return orientationChanges; }

    // Lower bound inclusive, upper bound exclusive; returns lo when the range is empty.
    int RandomRange(int lo, int hi) {
        // The distribution needs its lower bound not above its upper one, so an empty or reversed
        // range returns before a number is drawn. RandomRange(0, 3) yields 0, 1 or 2, and
        // RandomRange(3, 3) yields 3 without advancing the generator.
        if (hi <= lo)
            return lo;
        return std::uniform_int_distribution<int>(lo, hi - 1)(random);
    }
    void Seed(uint64_t seed) { random.seed(seed); }

private:
    bool quitRequested = false;
    std::string version = "1.0";
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    ScreenOrientation orientation = ScreenOrientation::AutoRotation;
    int orientationChanges = 0;
    // Starts from a fixed seed, so a run that never calls Seed draws the same sequence each time
    // for the same calls.
    std::mt19937_64 random{0};
};

} // namespace folio
