#pragma once

#include <functional>
#include <utility>

namespace inkwarden {

// Read and write access to a value that someone else owns, such as a pane's scroll position that
// its web view reports. An empty binding reads as T{} and ignores writes.
template <typename T>
class Binding {
public:
    Binding() = default;
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}

    // A binding straight onto *value, which must outlive every copy of the binding.
    static Binding to(T* value) {
        return Binding([value] { return *value; }, [value](T newValue) { *value = std::move(newValue); });
    }

    // The owner's current value.
    T get() const { return get_ ? get_() : T{}; }
    // Hands value to the owner.
    void set(T value) const {
        if (set_) set_(std::move(value));
    }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

}  // namespace inkwarden
