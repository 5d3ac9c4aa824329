// A shortcut text, as a page hands it to the global-shortcut group. Checks that what parses is a
// known key with known modifiers, and that its written forms parse to the same hot key again.
#include <cstdint>
#include <string>
#include <string_view>

#include "groups/global_shortcut/hotkey.hpp"
#include "require.hpp"

namespace {

using fuzzing::require;

namespace gs = kelvaro::groups::global_shortcut;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto hotkey = gs::parse_hotkey(text);
    if (!hotkey) {
        require(!hotkey.error().empty(), "a refusal has a text", text);
        return 0;
    }
    constexpr std::uint32_t all =
        gs::modifiers::alt | gs::modifiers::control | gs::modifiers::shift | gs::modifiers::super;
    require((hotkey->mods & ~all) == 0, "only known modifiers", text);
    require(hotkey->id == ((hotkey->mods << 16) | hotkey->key), "the id is the modifiers and the key", text);
    auto key = gs::key_of_code(hotkey->key);
    require(key.has_value() && key->virtual_key != 0, "a known key with a virtual key", text);
    // Round trip: the normal form parses to the same hot key, and writes itself the same way again.
    const std::string normal = gs::normal_form(*hotkey);
    auto again = gs::parse_hotkey(normal);
    require(again.has_value() && *again == *hotkey, "the normal form parses to the same hot key", text);
    require(gs::normal_form(*again) == normal, "the normal form is stable", normal);
    // The key's own name alone is that key.
    if (hotkey->mods == 0) {
        auto bare = gs::parse_hotkey(key->name);
        require(bare.has_value() && *bare == *hotkey, "the key's name parses to the key", text);
    }
    require(!gs::written_out(*hotkey).empty(), "a hot key writes itself out", text);
    (void)gs::platform_modifiers(*hotkey);
    auto typing = gs::check_leaves_typing(*hotkey, text);
    if (!typing) require(!typing.error().empty(), "a refusal has a text", text);
    return 0;
}
