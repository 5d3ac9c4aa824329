// The owning handles: each reference freed exactly once, whichever way a handle goes (moved,
// released, reset, filled through an out-parameter), which no end-to-end test can see.
#include "platform/linux/glib_handles.hpp"

#include <gtest/gtest.h>

#include <utility>

using namespace kelvaro::platform::linux_backend;

namespace {

// Counts the finalizations of the objects it watches.
struct Finalized {
    int count = 0;
    template <class T>
    T* watch(T* object) {
        g_object_weak_ref(
            G_OBJECT(object), [](gpointer self, GObject*) { ++static_cast<Finalized*>(self)->count; }, this);
        return object;
    }
};

GObject* new_object(Finalized& finalized) { return finalized.watch(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr))); }

TEST(GlibHandles, EachReferenceIsGivenBackOnce) {
    Finalized finalized;
    {
        ObjectRef<GObject> first(new_object(finalized));
        ObjectRef<GObject> second = std::move(first);
        EXPECT_EQ(first, nullptr);
        auto shared = share_object(second.get());
        second.reset();
        EXPECT_EQ(finalized.count, 0) << "the shared reference keeps the object";
        // Handed over: whoever takes it gives it back.
        g_object_unref(shared.release());
        EXPECT_EQ(finalized.count, 1);
    }
    EXPECT_EQ(finalized.count, 1);

    // A new widget's floating reference is the handle's only one.
    {
        auto* floating = G_INITIALLY_UNOWNED(g_object_new(G_TYPE_INITIALLY_UNOWNED, nullptr));
        const auto sunk = sink_object(finalized.watch(floating));
        EXPECT_FALSE(g_object_is_floating(sunk.get()));
    }
    EXPECT_EQ(finalized.count, 2);
}

// Stands for a call that hands back an owned object through an out-parameter, or fails.
gboolean make(Finalized* finalized, GObject** made, GError** error) {
    if (!finalized) {
        g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "no object");
        return FALSE;
    }
    *made = new_object(*finalized);
    return TRUE;
}

TEST(GlibHandles, OutParameterTakesWhatTheCallLeaves) {
    Finalized finalized;
    ObjectRef<GObject> made;
    OwnedError error;
    ASSERT_TRUE(make(&finalized, put(made), put(error)));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(error, nullptr);
    // Filled again: the object held before goes.
    ASSERT_TRUE(make(&finalized, put(made), put(error)));
    EXPECT_EQ(finalized.count, 1);

    EXPECT_FALSE(make(nullptr, put(made), put(error)));
    EXPECT_EQ(made, nullptr) << "a failed call leaves nothing; what was held goes";
    EXPECT_EQ(finalized.count, 2);
    EXPECT_EQ(error_text(error), "no object");
    EXPECT_EQ(error_text(OwnedError()), "unknown failure");
}

}  // namespace
