#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
    // Replaces the value of key with what merge makes of the value stored now (nothing: the key
    // is absent), and makes it durable; merge answering nothing removes the key. Where another
    // process shares the store, merge sees that process's latest write, so a value that two
    // programs keep (the timeline) can combine both instead of the last writer's replacing the other's.
    // Answers whether the store holds the result now; a store that could not be written keeps it
    // in memory, and a later write stores it, merged then with what the store holds then.
    using Merge = std::function<std::optional<std::string>(const std::optional<std::string>& stored)>;
    virtual bool update(const std::string& key, const Merge& merge) = 0;
    // Copies the stored value of key into a place of its own that later writes never touch, so
    // that a value this program cannot read survives the write that replaces it. A copy with the
    // same bytes is reused rather than repeated. Returns where the copy is, or nothing when the
    // key is absent or the copy could not be made.
    virtual std::optional<std::string> keepAside(const std::string& key) = 0;

    // The production preferences in $XDG_CONFIG_HOME/inkwarden/preferences.json. Built in
    // Views/Desktop/SharedInstances.cpp.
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
    bool update(const std::string& key, const Merge& merge) override {
        if (auto merged = merge(string(key))) {
            setString(key, *merged);
        } else {
            remove(key);
        }
        return true;
    }
    std::optional<std::string> keepAside(const std::string& key) override {
        auto value = string(key);
        if (!value) return std::nullopt;
        if (keptAside_.empty() || keptAside_.back() != *value) keptAside_.push_back(*value);
        return key + ".corrupt." + std::to_string(keptAside_.size());
    }
    // The values kept aside so far, oldest first.
    const std::vector<std::string>& keptAside() const { return keptAside_; }
    // How many times setString was called: lets tests see a debounced save happen once.
    int writes() const { return writes_; }

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> keptAside_;
    int writes_ = 0;
};

}  // namespace inkwarden
