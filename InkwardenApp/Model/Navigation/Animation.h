#pragma once

#include <functional>
#include <optional>

namespace inkwarden {

// How the views should animate the changes that a model operation makes. The model only names the
// animation; the view that refreshes from a change asks currentAnimation() while it handles the
// change notification and animates its widgets accordingly.
struct Animation {
    enum class Curve { spring, easeInOut };

    Curve curve = Curve::easeInOut;
    double duration = 0;         // seconds: the response of a spring, the length of an ease-in-out
    double dampingFraction = 1;  // springs only: 1 settles without overshoot, less bounces
    double blendDuration = 0;    // springs only: seconds over which a running animation hands over

    // A spring that settles in about response seconds.
    static constexpr Animation spring(double response, double dampingFraction, double blendDuration) {
        return {Curve::spring, response, dampingFraction, blendDuration};
    }
    // An ease-in-out curve of the given length in seconds.
    static constexpr Animation easeInOut(double seconds) { return {Curve::easeInOut, seconds, 1, 0}; }

    bool operator==(const Animation&) const = default;
};

// Runs changes with animation as the current animation, restoring the previous one afterwards.
// Interface-thread only.
void withAnimation(const Animation& animation, const std::function<void()>& changes);

// The animation of the innermost withAnimation that is running, or nothing outside one.
std::optional<Animation> currentAnimation();

}  // namespace inkwarden
