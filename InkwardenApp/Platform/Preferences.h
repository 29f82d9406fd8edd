#pragma once

#include <map>
#include <optional>
#include <string>

namespace inkwarden {

// The per-user preferences: string values under string keys ("appearance", "fileHistory_v3").
// Interface-thread only.
class Preferences {
public:
    virtual ~Preferences() = default;

    // The stored value of key, or nothing when the key is absent.
    virtual std::optional<std::string> string(const std::string& key) const = 0;
    // Stores value under key and makes it durable.
    virtual void setString(const std::string& key, const std::string& value) = 0;
    // Removes key; nothing happens when it is absent.
    virtual void remove(const std::string& key) = 0;

    // The production preferences in $XDG_CONFIG_HOME/inkwarden/preferences.json.
    static Preferences& shared();
};

// Preferences held in memory only, for tests and for tools that must not touch the user's files.
class MemoryPreferences final : public Preferences {
public:
    std::optional<std::string> string(const std::string& key) const override {
        auto found = values_.find(key);
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }
    void setString(const std::string& key, const std::string& value) override {
        values_[key] = value;
        ++writes_;
    }
    void remove(const std::string& key) override { values_.erase(key); }
    // How many times setString was called: lets tests see a debounced save happen once.
    int writes() const { return writes_; }

private:
    std::map<std::string, std::string> values_;
    int writes_ = 0;
};

}  // namespace inkwarden
