#include "InkwardenApp/Model/Navigation/Animation.h"

#include <utility>

namespace inkwarden {

namespace {

// Interface-thread state; thread_local keeps a stray call from another thread from seeing it.
thread_local std::optional<Animation> current;

}  // namespace

void withAnimation(const Animation& animation, const std::function<void()>& changes) {
    struct Restore {
        std::optional<Animation> previous;
        ~Restore() { current = std::move(previous); }
    } restore{std::exchange(current, animation)};
    changes();
}

std::optional<Animation> currentAnimation() { return current; }

}  // namespace inkwarden
