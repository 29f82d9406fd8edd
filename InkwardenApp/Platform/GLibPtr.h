#pragma once

#include <glib-object.h>

#include <type_traits>
#include <utility>

namespace inkwarden {

// How GLibPtr gives back what it holds. The general case drops a GObject reference, which fits
// GObject and every subclass (WebKit, GTK, GIO objects); the specialisations cover what GLib hands
// out that is not an object. A kind missing here would reach g_object_unref, which refuses it
// with a critical warning rather than freeing it wrongly: add its specialisation.
template <typename T>
struct GLibRelease {
    static_assert(std::is_class_v<T>, "plain memory from g_malloc needs a specialisation that calls g_free");
    void operator()(T* object) const { g_object_unref(object); }
};
template <>
struct GLibRelease<GError> {
    void operator()(GError* error) const { g_error_free(error); }
};
// A string (gchar*).
template <>
struct GLibRelease<char> {
    void operator()(char* text) const { g_free(text); }
};
// Bytes (guchar*), as g_base64_decode returns them.
template <>
struct GLibRelease<unsigned char> {
    void operator()(unsigned char* bytes) const { g_free(bytes); }
};
// A NULL-terminated array of strings (GStrv), strings and array together.
template <>
struct GLibRelease<char*> {
    void operator()(char** texts) const { g_strfreev(texts); }
};
template <>
struct GLibRelease<GVariant> {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
template <>
struct GLibRelease<GUri> {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
template <>
struct GLibRelease<GSource> {
    void operator()(GSource* source) const { g_source_unref(source); }
};
template <>
struct GLibRelease<GMainLoop> {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
// A list handed over as "transfer container": the cells are ours, the items stay their owner's.
template <>
struct GLibRelease<GSList> {
    void operator()(GSList* list) const { g_slist_free(list); }
};
template <>
struct GLibRelease<GList> {
    void operator()(GList* list) const { g_list_free(list); }
};

// The one owner of something GLib handed over with "transfer full" (a GObject reference, a
// GError, a string): it is released exactly once, when the owner is destroyed or reset, and
// ownership moves but is never copied.
template <typename T>
class GLibPtr {
public:
    GLibPtr() = default;
    // Takes over owned, which the caller owned (a "transfer full" result); null holds nothing.
    explicit GLibPtr(T* owned) noexcept : pointer_(owned) {}
    GLibPtr(const GLibPtr&) = delete;
    GLibPtr& operator=(const GLibPtr&) = delete;
    // Takes over what other held, leaving other empty.
    GLibPtr(GLibPtr&& other) noexcept : pointer_(other.release()) {}
    // Releases what this held and takes over what other held, leaving other empty.
    GLibPtr& operator=(GLibPtr&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~GLibPtr() { reset(); }

    // What it holds, still owned here; null when empty.
    T* get() const noexcept { return pointer_; }
    // The held value's fields (error->message).
    T* operator->() const noexcept { return pointer_; }
    // Whether it holds anything.
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    // Releases what it holds and takes over owned instead.
    void reset(T* owned = nullptr) noexcept {
        if (T* previous = std::exchange(pointer_, owned)) GLibRelease<T>{}(previous);
    }
    // Gives up what it holds to the caller, who now owns it (a "transfer full" argument).
    [[nodiscard]] T* release() noexcept { return std::exchange(pointer_, nullptr); }
    // Releases what it holds and lends its empty slot to a call that stores an owned result there
    // (a GError** or gchar** out-parameter).
    T** out() noexcept {
        reset();
        return &pointer_;
    }

private:
    T* pointer_ = nullptr;
};

// A new reference to object, which the caller does not own ("transfer none"); null stays empty.
template <typename T>
GLibPtr<T> retainObject(T* object) {
    return GLibPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

}  // namespace inkwarden
