/*
 * Turns a call's arguments into checked values and menu nodes. The from_json readers see one JSON
 * value and fail with a text, while the read functions see the call and choose between an argument
 * error and a plain one. Ids are then resolved through lookup in the calling page's resources by
 * nodes_of, menu_of and icon_of.
 */
#include "shell/menu_args.hpp"

#include "shell/image.hpp"
#include "support/json_reader.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::shell {

using bridge::Answer;
using bridge::Invocation;

std::expected<MenuText, std::string> MenuText::from_json(const nlohmann::json& v) {
    if (!v.is_string()) return std::unexpected(support::type_mismatch(v, "a string"));
    auto text = v.get<std::string>();
    std::string decoded;
    support::url::detail::append_valid_utf8(decoded, text);
    // NUL is valid UTF-8 and survives the decoder, so it needs a test of its own.
    if (decoded != text || text.find('\0') != std::string::npos)
        return std::unexpected("the text must be UTF-8 without NUL characters");
    // The limit counts bytes, so a text with accented letters reaches it with fewer characters.
    if (text.size() > max_menu_text)
        return std::unexpected("the text is longer than " + std::to_string(max_menu_text) + " bytes");
    return MenuText{std::move(text)};
}

std::expected<TrayText, std::string> TrayText::from_json(const nlohmann::json& v) {
    if (!v.is_string()) return std::unexpected(support::type_mismatch(v, "a string"));
    auto text = v.get<std::string>();
    // Unlike MenuText, this does not check for UTF-8.
    if (text.size() > max_menu_text || text.find('\0') != std::string::npos)
        return std::unexpected("the text must hold no NUL and at most " + std::to_string(max_menu_text) + " bytes");
    return TrayText{std::move(text)};
}

std::expected<ItemKind, std::string> ItemKind::from_json(const nlohmann::json& v) {
    if (!v.is_string()) return std::unexpected(support::type_mismatch(v, "a string"));
    // A reference into `v`, not a copy; get_ref throws on another type, so the string check must
    // come first.
    const auto& name = v.get_ref<const std::string&>();
    auto kind = kind_from_name(name);
    if (!kind) return std::unexpected("unknown menu kind `" + name + "`");
    return ItemKind{*kind};
}

std::expected<PredefinedName, Answer> PredefinedName::read(const Invocation& c, std::string_view key) {
    auto name = c.arg<std::string>(key);
    if (!name) return std::unexpected(name.error());
    auto which = predefined_from_name(*name);
    if (!which)
        return std::unexpected(Answer::error("the predefined item `" + *name + "` is not supported on this platform"));
    return PredefinedName{*which};
}

std::expected<Accelerator, Answer> Accelerator::read(const Invocation& c, std::string_view key) {
    // Two layers: the outer one is a failed read, the inner one an absent value. An empty string
    // is neither; it reaches the parser, which refuses it with `no key`.
    auto text = c.optional_arg<std::string>(key);
    if (!text) return std::unexpected(text.error());
    if (!*text) return Accelerator{};
    auto keys = parse_accelerator(**text);
    if (!keys) return std::unexpected(Answer::error(keys.error()));
    return Accelerator{std::move(*keys), std::move(**text)};
}

// Writes both fields together so that the keys and the text agree; an empty Accelerator clears
// both.
void Accelerator::apply_to(MenuNode& node) const {
    node.accelerator = keys;
    node.accelerator_text = text;
}

std::expected<ItemRids, Answer> ItemRids::read(const Invocation& c, std::string_view key) {
    auto list = c.arg<nlohmann::json>(key);
    if (!list) return std::unexpected(list.error());
    if (!list->is_array())
        return std::unexpected(c.invalid(key, support::type_mismatch(*list, "an array of resource ids")));
    // Tested before the ids are read, so an overlong list costs no further work.
    if (list->size() > max_menu_items)
        return std::unexpected(Answer::error("a menu holds at most " + std::to_string(max_menu_items) + " items"));
    ItemRids items;
    items.rids.reserve(list->size());
    for (const auto& v : *list) {
        auto rid = support::read_integer<bridge::ResourceId>(v);
        // One bad id refuses the whole list.
        if (!rid) return std::unexpected(c.invalid(key, rid.error()));
        items.rids.push_back(*rid);
    }
    return items;
}

// The first id that does not resolve fails the call. The shared pointers keep the nodes alive
// while the caller works, and an id given twice yields its node twice.
std::expected<std::vector<std::shared_ptr<MenuNode>>, Answer> nodes_of(const Invocation& c, const ItemRids& items) {
    std::vector<std::shared_ptr<MenuNode>> nodes;
    nodes.reserve(items.rids.size());
    for (auto rid : items.rids) {
        auto node = lookup(c, MenuRef{rid});
        if (!node) return std::unexpected(node.error());
        nodes.push_back(std::move(*node));
    }
    return nodes;
}

std::expected<std::shared_ptr<MenuNode>, Answer> menu_of(const Invocation& c, MenuRef ref) {
    auto menu = lookup(c, ref);
    if (!menu) return menu;
    // A MenuRef may also name a plain item, so finding the node is not enough.
    if (!(*menu)->holds_items())
        return std::unexpected(Answer::error("a " + std::string(kind_name((*menu)->kind)) + " holds no items"));
    return menu;
}

std::expected<std::shared_ptr<MenuNode>, Answer> menu_of(const Invocation& c, const std::optional<MenuRef>& ref) {
    // This is success with a null pointer: callers must test the pointer as well as the result.
    if (!ref) return std::shared_ptr<MenuNode>{};
    return menu_of(c, *ref);
}

std::expected<platform::IconImage, Answer> icon_of(const Invocation& c, ImageRef ref) {
    auto image = lookup(c, ref);
    if (!image) return std::unexpected(image.error());
    // Passes on the image's shared pixel pointer with the sizes.
    return platform::IconImage{(*image)->pixels(), (*image)->width(), (*image)->height()};
}

}  // namespace kelvaro::shell
