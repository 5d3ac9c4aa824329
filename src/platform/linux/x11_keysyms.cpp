/*
 * Maps Windows virtual key codes to X key symbols without any state: digits, letters, keypad
 * digits and function keys by their offset in a run, the rest from a switch.
 */
#include "platform/linux/x11_keysyms.hpp"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace kelvaro::platform::linux_backend {

unsigned long keysym_of(std::uint32_t vk) {
    if (vk >= 0x30 && vk <= 0x39) return XK_0 + (vk - 0x30);
    // The lower-case symbol is the one a letter key gives without Shift, which travels separately
    // as a modifier. 0x43 is 2 past 0x41, so it gives XK_c.
    if (vk >= 0x41 && vk <= 0x5A) return XK_a + (vk - 0x41);
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
    // Both runs are 24 long and in the same order: 0x7B - 0x70 = 11 gives XK_F12, and 0x87 gives
    // XK_F24.
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
    switch (vk) {
        case 0x08: return XK_BackSpace;
        case 0x09: return XK_Tab;
        case 0x0D: return XK_Return;
        case 0x13: return XK_Pause;
        case 0x14: return XK_Caps_Lock;
        case 0x1B: return XK_Escape;
        case 0x20: return XK_space;
        case 0x21: return XK_Prior;
        case 0x22: return XK_Next;
        case 0x23: return XK_End;
        case 0x24: return XK_Home;
        case 0x25: return XK_Left;
        case 0x26: return XK_Up;
        case 0x27: return XK_Right;
        case 0x28: return XK_Down;
        case 0x2C: return XK_Print;
        case 0x2D: return XK_Insert;
        case 0x2E: return XK_Delete;
        case 0x6A: return XK_KP_Multiply;
        case 0x6B: return XK_KP_Add;
        case 0x6D: return XK_KP_Subtract;
        case 0x6E: return XK_KP_Decimal;
        case 0x6F: return XK_KP_Divide;
        case 0x90: return XK_Num_Lock;
        case 0x91: return XK_Scroll_Lock;
        case 0x92: return XK_KP_Equal;
        case 0xAD: return XF86XK_AudioMute;
        case 0xAE: return XF86XK_AudioLowerVolume;
        case 0xAF: return XF86XK_AudioRaiseVolume;
        case 0xB0: return XF86XK_AudioNext;
        case 0xB1: return XF86XK_AudioPrev;
        case 0xB2: return XF86XK_AudioStop;
        case 0xB3: return XF86XK_AudioPlay;
        case 0xBA: return XK_semicolon;
        case 0xBB: return XK_equal;
        case 0xBC: return XK_comma;
        case 0xBD: return XK_minus;
        case 0xBE: return XK_period;
        case 0xBF: return XK_slash;
        case 0xC0: return XK_grave;
        case 0xDB: return XK_bracketleft;
        case 0xDC: return XK_backslash;
        case 0xDD: return XK_bracketright;
        case 0xDE: return XK_apostrophe;
        // The same symbol as 0xB3, so the two cannot be told apart once mapped.
        case 0xFA: return XF86XK_AudioPlay;  // VK_PLAY
        // The X11 hot keys test for this 0 before asking for a key code: a registration is refused
        // and a key state query answers false.
        default: return 0;
    }
}

}  // namespace kelvaro::platform::linux_backend
