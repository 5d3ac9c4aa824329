#pragma once
// Owning handles for the C objects of GLib, GIO, GTK and WebKit (and the X libraries'): each holds
// one object (or one reference to it) and frees it with the function its kind is freed with, once,
// when the handle goes. Move-only, null when empty; get() lends the object, release() hands it over
// (to GLib, to a callback that frees it), reset() frees it early. A kind freed by a library this
// header does not include is named where it is used: Owned<GdkEvent, gdk_event_free>.
//
// A handle is a plain value: any thread may use one the way it may use the object it holds (GTK's
// widgets and pixbufs on the main thread only; connections, variants, errors and texts on any).
#include <glib-object.h>

#include <memory>
#include <string>

namespace kelvaro::platform::linux_backend {

// The deleter that frees with `Free`.
template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* p) const noexcept {
        Free(p);
    }
};

// Owns a `T` that `Free` frees.
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

// One reference to a GObject (a widget, a pixbuf, a connection, a stream...).
template <class T>
using ObjectRef = Owned<T, g_object_unref>;
// One reference to a GVariant that is not floating.
using VariantRef = Owned<GVariant, g_variant_unref>;
using BytesRef = Owned<GBytes, g_bytes_unref>;
using MainContextRef = Owned<GMainContext, g_main_context_unref>;
using SourceRef = Owned<GSource, g_source_unref>;
// A text GLib allocated (g_strdup, g_build_filename, ...).
using OwnedText = Owned<gchar, g_free>;
// A null-ended array of texts (g_strsplit, g_key_file_get_string_list, ...).
using OwnedStrv = Owned<gchar*, g_strfreev>;
using OwnedError = Owned<GError, g_error_free>;
using OwnedVariantIter = Owned<GVariantIter, g_variant_iter_free>;
using OwnedKeyFile = Owned<GKeyFile, g_key_file_free>;
// A list's cells only: what they point to is not owned.
using OwnedList = Owned<GList, g_list_free>;

// A reference of its own to `object`.
template <class T>
ObjectRef<T> share_object(T* object) {
    return ObjectRef<T>(static_cast<T*>(g_object_ref(object)));
}

// A reference to a floating object (a new widget): the floating one taken over, so the handle's is
// the only one.
template <class T>
ObjectRef<T> sink_object(T* object) {
    return ObjectRef<T>(static_cast<T*>(g_object_ref_sink(object)));
}

// A floating variant's reference taken over, or one added to a variant that is not floating.
inline VariantRef sink_variant(GVariant* value) { return VariantRef(g_variant_ref_sink(value)); }

// An out-parameter for a call that hands back an owned pointer (a GError**, a gchar**): the handle
// takes what the call leaves there at the end of the full expression, freeing what it held.
//   OwnedError error;
//   if (!g_file_get_contents(path, &data, nullptr, put(error))) ... error->message ...
// Not for a variadic call (g_variant_get, g_object_get): a local pointer is adopted after it.
template <class Handle>
class OutParameter {
public:
    using Pointer = typename Handle::pointer;
    explicit OutParameter(Handle& handle) : handle_(handle) {}
    ~OutParameter() { handle_.reset(value_); }
    OutParameter(const OutParameter&) = delete;
    OutParameter& operator=(const OutParameter&) = delete;
    OutParameter(OutParameter&&) = delete;
    OutParameter& operator=(OutParameter&&) = delete;
    // Implicit: it stands where the call wants its T**.
    operator Pointer*() && { return &value_; }

private:
    Handle& handle_;
    Pointer value_ = nullptr;
};

template <class Handle>
OutParameter<Handle> put(Handle& handle) {
    return OutParameter<Handle>(handle);
}

// The error's message, or "unknown failure" without one.
inline std::string error_text(const GError* error) {
    return error && error->message ? error->message : "unknown failure";
}
inline std::string error_text(const OwnedError& error) { return error_text(error.get()); }

}  // namespace kelvaro::platform::linux_backend
