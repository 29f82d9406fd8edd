#include "InkwardenApp/Platform/GLibPtr.h"

#include <gtest/gtest.h>

#include <string>

namespace inkwarden {
namespace {

// A plain GObject that tells when it is finalised: the weak pointer turns null then.
struct WatchedObject {
    GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    gpointer alive = object;

    WatchedObject() { g_object_add_weak_pointer(object, &alive); }
    ~WatchedObject() {
        if (alive) g_object_remove_weak_pointer(object, &alive);
    }
    bool finalised() const { return alive == nullptr; }
};

TEST(GLibPtr, MovesOwnershipAndReleasesExactlyOnce) {
    WatchedObject first;
    WatchedObject second;
    {
        GLibPtr<GObject> owner(first.object);
        GLibPtr<GObject> moved(std::move(owner));
        EXPECT_FALSE(owner);
        EXPECT_EQ(moved.get(), first.object);
        EXPECT_FALSE(first.finalised());

        GLibPtr<GObject> other(second.object);
        other = std::move(moved);  // the reference other held goes, first's moves in
        EXPECT_TRUE(second.finalised());
        EXPECT_FALSE(first.finalised());
        EXPECT_FALSE(moved);
    }
    EXPECT_TRUE(first.finalised());
}

TEST(GLibPtr, ResetReleasesWhatItHeldAndReleaseGivesItUp) {
    WatchedObject first;
    WatchedObject second;
    GLibPtr<GObject> owner(first.object);
    owner.reset(second.object);
    EXPECT_TRUE(first.finalised());
    EXPECT_EQ(owner.get(), second.object);

    GObject* given = owner.release();
    EXPECT_FALSE(owner);
    owner.reset();
    EXPECT_FALSE(second.finalised());
    g_object_unref(given);
    EXPECT_TRUE(second.finalised());
}

TEST(GLibPtr, RetainedObjectKeepsItAliveBesideItsOwner) {
    WatchedObject watched;
    GLibPtr<GObject> owner(watched.object);
    {
        GLibPtr<GObject> extra = retainObject(owner.get());
        owner.reset();
        EXPECT_FALSE(watched.finalised());
    }
    EXPECT_TRUE(watched.finalised());
    EXPECT_FALSE(retainObject<GObject>(nullptr));
}

TEST(GLibPtr, TakesAnErrorAndAStringThroughOutParameters) {
    GLibPtr<char> contents;
    GLibPtr<GError> error;
    EXPECT_FALSE(g_file_get_contents("/nonexistent/inkwarden", contents.out(), nullptr, error.out()));
    ASSERT_TRUE(error);
    EXPECT_TRUE(g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT)) << error->message;
    EXPECT_FALSE(contents);

    // A second call through the same owner frees the first error before GLib sees the slot:
    // GLib refuses to overwrite an error that is already set.
    g_set_error_literal(error.out(), G_FILE_ERROR, G_FILE_ERROR_ACCES, "second");
    EXPECT_STREQ(error->message, "second");

    ASSERT_TRUE(g_file_get_contents("/proc/self/comm", contents.out(), nullptr, error.out()));
    EXPECT_FALSE(error);
    EXPECT_FALSE(std::string(contents.get()).empty());
}

}  // namespace
}  // namespace inkwarden
