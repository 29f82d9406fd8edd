/*
 * Supplies the real calendar clock as one function-local static, built on first call and shared by
 * every caller.
 */
#include "InkwardenApp/Platform/WallClock.h"

namespace inkwarden {

namespace {

class SystemWallClock final : public WallClock {
public:
    Instant now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

WallClock& WallClock::system() {
    static SystemWallClock clock;
    return clock;
}

}  // namespace inkwarden
