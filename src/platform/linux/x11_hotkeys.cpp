/*
 * Turns system-wide key combinations into callbacks by grabbing keys on the X root window. A
 * registration resolves its virtual key to a key code, grabs that code once for each state of the
 * lock keys and notes it in a table. Key events then come to a GDK filter, which matches them
 * against the table and calls the press handler. The table, the handler and GDK's connection
 * belong to the main thread. Key state queries run on a second connection behind a mutex, so they
 * share nothing with that path but the display's name.
 */
#include "platform/linux/x11_hotkeys.hpp"

#include "platform/linux/glib_handles.hpp"
#include "platform/linux/x11_keysyms.hpp"
#include "platform/main_thread.hpp"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>

namespace kelvaro::platform {
namespace linux_backend {
namespace {

// The modifier bit (Mod1Mask ...) that carries `keysym` on `display`, or `fallback`.
unsigned modifier_mask(Display* display, KeySym keysym, unsigned fallback) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    const Owned<XModifierKeymap, XFreeModifiermap> map{XGetModifierMapping(display)};
    if (!map) return fallback;
    unsigned mask = 0;
    // The map is eight rows of max_keypermod key codes, Shift in row 0 to Mod5 in row 7, with 0 in
    // unused slots; a `code` of 0 would match one of those. With 4 codes a row, a hit at index 13
    // is row 3, so the mask is 1 << 3 = 8, Mod1Mask.
    for (int mod = 0; mod < 8 && code && !mask; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[mod * map->max_keypermod + k] == code) mask = 1u << mod;
    return mask ? mask : fallback;
}

class X11HotKeys final : public HotKeys {
public:
    X11HotKeys() {
        GdkDisplay* gdk_display = gdk_display_get_default();
        // Leaves display_ null and the display's name empty: registrations then fail, is_key_down
        // answers false and the destructor has nothing to undo.
        if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) return;
        gdk_display_ = gdk_display;
        display_ = GDK_DISPLAY_XDISPLAY(gdk_display);
        display_name_ = DisplayString(display_);
        root_ = DefaultRootWindow(display_);
        alt_ = modifier_mask(display_, XK_Alt_L, Mod1Mask);
        super_ = modifier_mask(display_, XK_Super_L, Mod4Mask);
        // The fallback is 0, no bit at all: a wrongly guessed one would be masked out of every key
        // event in filter.
        num_lock_ = modifier_mask(display_, XK_Num_Lock, 0);
        // Holding a key then repeats presses only, without releases in between.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display_, True, &supported);
        gdk_window_add_filter(gdk_get_default_root_window(), &X11HotKeys::filter, this);
    }

    ~X11HotKeys() override {
        if (!display_) return;
        // Must name the same function and data pointer as the constructor did, or the filter stays
        // installed with a dangling `this`.
        gdk_window_remove_filter(gdk_get_default_root_window(), &X11HotKeys::filter, this);
        for (const auto& [id, grab] : grabs_) ungrab(grab);
        XFlush(display_);
        std::lock_guard lock(query_mutex_);
        query_display_.reset();
    }

    std::expected<void, HotKeyError> register_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key,
                                                     std::uint32_t id) override {
        expect_main_thread();
        if (!display_)
            return std::unexpected(
                HotKeyError{HotKeyError::Kind::System, 0, "system-wide shortcuts need an X11 display"});
        if (grabs_.contains(id)) return std::unexpected(HotKeyError{HotKeyError::Kind::AlreadyRegistered, 0, {}});
        const KeySym keysym = keysym_of(virtual_key);
        // Never 0 below: a grab of key code 0 (AnyKey) would take the whole keyboard.
        const KeyCode keycode = keysym ? XKeysymToKeycode(display_, keysym) : 0;
        // No X request has failed here; BadValue only lends its code and text to the error.
        if (!keycode) return std::unexpected(system_error(BadValue));
        Grab grab{keycode, x_modifiers(modifiers), virtual_key};
        // X lets one client grab the same combination twice without an error, so a clash between
        // our own hot keys has to be found here. Two virtual keys can meet on one key code: 0xB3
        // and 0xFA both map to XF86XK_AudioPlay.
        for (const auto& [other_id, other] : grabs_)
            if (other.keycode == grab.keycode && other.mods == grab.mods)
                return std::unexpected(HotKeyError{HotKeyError::Kind::AlreadyRegistered, 0, {}});
        // Every state of the lock keys; one variant held by another client fails the whole.
        std::vector<unsigned> done;
        for (unsigned variant : lock_variants()) {
            // A refused grab is reported later, as an X error event, which GDK would treat as
            // fatal outside a trap. Popping the trap waits for the server's answer, so `error`
            // belongs to this variant alone.
            gdk_x11_display_error_trap_push(gdk_display_);
            XGrabKey(display_, grab.keycode, grab.mods | variant, root_, False, GrabModeAsync, GrabModeAsync);
            const int error = gdk_x11_display_error_trap_pop(gdk_display_);
            if (error) {
                gdk_x11_display_error_trap_push(gdk_display_);
                // Only the variants in `done` are held, so these are the ones to give back.
                for (unsigned v : done) XUngrabKey(display_, grab.keycode, grab.mods | v, root_);
                gdk_x11_display_error_trap_pop_ignored(gdk_display_);
                // BadAccess is X's answer when another client already holds the grab.
                if (error == BadAccess)
                    return std::unexpected(HotKeyError{HotKeyError::Kind::AlreadyRegistered, 0, {}});
                return std::unexpected(system_error(error));
            }
            done.push_back(variant);
        }
        grabs_.emplace(id, grab);
        return {};
    }

    std::expected<void, HotKeyError> unregister_hotkey(std::uint32_t id) override {
        expect_main_thread();
        auto it = grabs_.find(id);
        if (it == grabs_.end()) return std::unexpected(HotKeyError{HotKeyError::Kind::NotRegistered, 0, {}});
        ungrab(it->second);
        // The key may still be down. Left in held_, it would make the first press of a later
        // registration look like auto-repeat.
        held_.erase(it->second.keycode);
        grabs_.erase(it);
        XFlush(display_);
        return {};
    }

    void set_press_handler(std::function<void(const HotKeyPress&)> on_press) override {
        expect_main_thread();
        on_press_ = std::move(on_press);
    }

    bool is_key_down(std::uint32_t virtual_key) override {
        // Held for the whole query, as it guards both the opening of the connection and its use. A
        // failed open leaves the pointer null, so the next call tries again.
        std::lock_guard lock(query_mutex_);
        // A connection of its own: GDK's belongs to the main thread.
        if (!query_display_ && !display_name_.empty()) query_display_.reset(XOpenDisplay(display_name_.c_str()));
        if (!query_display_) return false;
        const KeySym keysym = keysym_of(virtual_key);
        const KeyCode keycode = keysym ? XKeysymToKeycode(query_display_.get(), keysym) : 0;
        if (!keycode) return false;
        char keys[32];
        XQueryKeymap(query_display_.get(), keys);
        // The 32 bytes hold one bit for each of 256 key codes: key code 38 is byte 4, bit 6.
        return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1;
    }

private:
    struct Grab {
        unsigned keycode;
        unsigned mods;
        std::uint32_t virtual_key;
    };

    unsigned x_modifiers(std::uint32_t modifiers) const {
        unsigned mods = 0;
        if (modifiers & hotkey_mods::alt) mods |= alt_;
        if (modifiers & hotkey_mods::control) mods |= ControlMask;
        if (modifiers & hotkey_mods::shift) mods |= ShiftMask;
        if (modifiers & hotkey_mods::super) mods |= super_;
        return mods;
    }

    // A grab matches the modifier state exactly, so Caps Lock or Num Lock would otherwise stop a
    // hot key. With Num Lock on Mod2 the set is {0, 2, 16, 18}; with no Num Lock bit the
    // duplicates fall together to {0, 2}.
    std::set<unsigned> lock_variants() const { return {0u, unsigned(LockMask), num_lock_, LockMask | num_lock_}; }

    void ungrab(const Grab& grab) {
        gdk_x11_display_error_trap_push(gdk_display_);
        for (unsigned variant : lock_variants()) XUngrabKey(display_, grab.keycode, grab.mods | variant, root_);
        gdk_x11_display_error_trap_pop_ignored(gdk_display_);
    }

    HotKeyError system_error(int code) const {
        char text[256] = {};
        XGetErrorText(display_, code, text, sizeof text);
        return {HotKeyError::Kind::System, code, text};
    }

    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* self = static_cast<X11HotKeys*>(data);
        const XEvent* event = static_cast<XEvent*>(native);
        if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
        const unsigned keycode = event->xkey.keycode;
        // Looks at the key code alone, since the user may let go of the modifiers before the key.
        if (event->type == KeyRelease) return self->held_.erase(keycode) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
        const unsigned all = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
        // Drops the lock bits and the mouse button bits, leaving what x_modifiers can produce:
        // Control with Num Lock on Mod2 arrives as 4 | 16 = 20 and is compared as 4.
        const unsigned mods = event->xkey.state & all & ~(unsigned(LockMask) | self->num_lock_);
        for (const auto& [id, grab] : self->grabs_) {
            if (grab.keycode != keycode || grab.mods != mods) continue;
            // An auto-repeated press of a key still held is no new press.
            if (!self->held_.insert(keycode).second) return GDK_FILTER_REMOVE;
            if (self->on_press_) {
                auto on_press = self->on_press_;  // the handler may replace itself
                // The loop returns straight after this call, so a handler that changes grabs_ does
                // not upset the iteration.
                on_press({id, grab.virtual_key});
            }
            return GDK_FILTER_REMOVE;
        }
        return GDK_FILTER_CONTINUE;
    }

    GdkDisplay* gdk_display_ = nullptr;
    Display* display_ = nullptr;
    std::string display_name_;
    ::Window root_ = 0;
    unsigned alt_ = Mod1Mask, super_ = Mod4Mask, num_lock_ = 0;
    std::map<std::uint32_t, Grab> grabs_;
    std::set<unsigned> held_;  // key codes of hot keys pressed and not yet released
    std::function<void(const HotKeyPress&)> on_press_;

    std::mutex query_mutex_;
    Owned<Display, XCloseDisplay> query_display_;
};

}  // namespace

std::unique_ptr<HotKeys> make_x11_hotkeys() { return std::make_unique<X11HotKeys>(); }

}  // namespace linux_backend
}  // namespace kelvaro::platform
