// The menu group: menus and their items as resources of the page that made them. Here the commands
// that make nodes, read and change an item, and fill or empty a menu; where menus show is
// menu_display_commands.cpp.
#include <algorithm>
#include <span>
#include <tuple>

#include "bridge/bridge.hpp"
#include "groups/menu/menu_commands.hpp"
#include "groups/menu/menu_group.hpp"
#include "shell/app.hpp"
#include "shell/group_support.hpp"
#include "shell/image.hpp"
#include "shell/menu_args.hpp"
#include "shell/page_menus.hpp"
#include "support/json_number.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::groups::menu {

using namespace shell;

using bridge::Answer;
using bridge::Invocation;
using bridge::ResourceId;

namespace {

using NodePtr = std::shared_ptr<MenuNode>;

// What "new" reads: the kind, then only the members a node of that kind has, in this order.
struct ItemDescription {
    ItemKind kind;
    // An id chosen by the page is text of its own; it is separate from the resource id that the
    // commands take as `rid`.
    std::optional<MenuText> id;    // none or empty: the node's serial
    PredefinedName item;           // Predefined
    std::optional<MenuText> text;  // all but Menu, as the next two
    std::optional<bool> enabled;
    Accelerator accelerator;
    std::optional<bool> checked;    // Check
    std::optional<ImageRef> icon;   // Icon
    std::optional<ItemRids> items;  // Menu, Submenu
    std::optional<std::shared_ptr<bridge::PageChannel>> handler;

    // These predicates look at `kind`, so they can answer rightly only once it has been read; that
    // is why `kind` must stay first in `members`.
    static bool predefined(const ItemDescription& d) { return d.kind.value == MenuKind::Predefined; }
    static bool labelled(const ItemDescription& d) { return d.kind.value != MenuKind::Menu; }
    static bool checkable(const ItemDescription& d) { return d.kind.value == MenuKind::Check; }
    static bool with_icon(const ItemDescription& d) { return d.kind.value == MenuKind::Icon; }
    static bool holding(const ItemDescription& d) {
        return d.kind.value == MenuKind::Menu || d.kind.value == MenuKind::Submenu;
    }
    using D = ItemDescription;
    // For a Check, `id`, `text`, `enabled`, `accelerator`, `checked` and `handler` are read, while
    // `item`, `icon` and `items` are passed over and keep their defaults. A new member needs a
    // predicate here if only some kinds have it.
    static constexpr auto members = std::tuple{
        bridge::argument("kind", &D::kind),
        bridge::argument("id", &D::id),
        bridge::argument("item", &D::item, predefined),
        bridge::argument("text", &D::text, labelled),
        bridge::argument("enabled", &D::enabled, labelled),
        bridge::argument("accelerator", &D::accelerator, labelled),
        bridge::argument("checked", &D::checked, checkable),
        bridge::argument("icon", &D::icon, with_icon),
        bridge::argument("items", &D::items, holding),
        bridge::argument("handler", &D::handler),
    };
};

// The default menu's contents are fixed in default_menu, so the page gives no more than a handler;
// without one the menu's handler is null.
struct MenuHandler {
    std::optional<std::shared_ptr<bridge::PageChannel>> handler;
    static constexpr auto members = std::tuple{bridge::argument("handler", &MenuHandler::handler)};
};

// A node (a menu or an item) alone.
struct NodeRid {
    MenuRef rid;
    static constexpr auto members = std::tuple{bridge::argument("rid", &NodeRid::rid)};
};

struct ItemsAdded {
    MenuRef rid;
    ItemRids items;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &ItemsAdded::rid), bridge::argument("items", &ItemsAdded::items)};
};

// `position` counts from 0 and may equal the number of items, which puts the new ones at the end.
// The "insert" command checks the bound, not this struct.
struct ItemsInserted {
    MenuRef rid;
    ItemRids items;
    std::uint64_t position = 0;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &ItemsInserted::rid), bridge::argument("items", &ItemsInserted::items),
                   bridge::argument("position", &ItemsInserted::position)};
};

// `item` may name a node that sits elsewhere or nowhere; "remove" checks that it is in the menu.
struct ItemRemoved {
    MenuRef rid;
    MenuRef item;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &ItemRemoved::rid), bridge::argument("item", &ItemRemoved::item)};
};

struct ItemAt {
    MenuRef rid;
    std::uint64_t position = 0;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &ItemAt::rid), bridge::argument("position", &ItemAt::position)};
};

// `rid` is the resource id of the menu to search, `id` the text id of the node looked for.
struct ItemById {
    MenuRef rid;
    std::string id;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &ItemById::rid), bridge::argument("id", &ItemById::id)};
};

struct ItemText {
    MenuRef rid;
    MenuText text;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &ItemText::rid), bridge::argument("text", &ItemText::text)};
};

struct ItemEnabled {
    MenuRef rid;
    // Filled from the argument "enabled", as `on` in ItemChecked is filled from "checked"; the
    // page's names and the members' names differ.
    bool on = false;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &ItemEnabled::rid), bridge::argument("enabled", &ItemEnabled::on)};
};

struct ItemChecked {
    MenuRef rid;
    bool on = false;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &ItemChecked::rid), bridge::argument("checked", &ItemChecked::on)};
};

struct ItemAccelerator {
    MenuRef rid;
    Accelerator accelerator;
    static constexpr auto members = std::tuple{bridge::argument("rid", &ItemAccelerator::rid),
                                               bridge::argument("accelerator", &ItemAccelerator::accelerator)};
};

struct ItemIcon {
    MenuRef rid;
    // Without an icon, "set_icon" takes the present one away.
    std::optional<ImageRef> icon;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &ItemIcon::rid), bridge::argument("icon", &ItemIcon::icon)};
};

// What an item may have, and the kinds of item that have it.
struct Property {
    // A view, not a copy: it must point at an array that lives as long as the commands do, as the
    // constants below do. In return a Property can be copied into every handler cheaply.
    std::span<const MenuKind> kinds;
    std::string_view what;  // as the refusal names it
};
// Every kind but Menu, the same set that ItemDescription::labelled accepts; a new kind has to be
// considered in both places.
constexpr MenuKind labelled_kinds[] = {MenuKind::MenuItem, MenuKind::Check, MenuKind::Icon, MenuKind::Predefined,
                                       MenuKind::Submenu};
constexpr MenuKind check_kinds[] = {MenuKind::Check};
// Narrower than the labelled kinds: "set_accelerator" refuses a Predefined item and a Submenu.
constexpr MenuKind accelerator_kinds[] = {MenuKind::MenuItem, MenuKind::Check, MenuKind::Icon};
constexpr MenuKind icon_kinds[] = {MenuKind::Icon};
constexpr Property text_property{labelled_kinds, "text"};
constexpr Property enabled_property{labelled_kinds, "enabled state"};
constexpr Property check_property{check_kinds, "check mark"};
constexpr Property accelerator_property{accelerator_kinds, "accelerator"};
constexpr Property icon_property{icon_kinds, "icon"};

// The id the page holds `node` under, filing it again when the page has closed that id.
std::expected<ResourceId, std::string> rid_of(Invocation& c, const NodePtr& node) {
    // The stored id is only a memory of the last filing. The table is asked whether it still leads
    // to this very node, since otherwise the page could be given an id that names nothing, or
    // another node.
    if (node->rid) {
        auto held = c.bridge.resources().get<MenuNode>(c.webview, *node->rid);
        if (held && *held == node) return *node->rid;
    }
    // Say a node was filed as 7 and the page closed 7: the node itself lives on in its menu, so
    // the next listing files it anew, stores the new id and answers with that one.
    auto rid = c.bridge.resources().add(c.webview, node);
    if (!rid) return rid;
    node->rid = *rid;
    return *rid;
}

// Used where the page may not know what it is getting ("get", "remove_at"), so the kind goes along
// with the ids.
Answer describe(Invocation& c, const NodePtr& node) {
    auto rid = rid_of(c, node);
    if (!rid) return Answer::error(rid.error());
    return Answer::json({{"rid", *rid}, {"kind", kind_name(node->kind)}, {"id", node->id}});
}

// Used for nodes just made, whose kind the page already knows from the command it sent.
Answer file(Invocation& c, const NodePtr& node) {
    auto rid = rid_of(c, node);
    if (!rid) return Answer::error(rid.error());
    return Answer::json({{"rid", *rid}, {"id", node->id}});
}

// The id starts as the serial in decimal, so serial 12 gives "12" and no node is without an id.
// The caller sets the rest, including `predefined` and the text.
NodePtr make_node(MenuKind kind) {
    auto node = std::make_shared<MenuNode>();
    node->kind = kind;
    node->serial = next_menu_serial();
    node->id = std::to_string(node->serial);
    return node;
}

// Puts the nodes of `items` into `menu` before position `at`, all or none.
Answer insert(Invocation& c, MenuNode& menu, const ItemRids& items, std::size_t at) {
    // Every id is resolved before the menu is touched, so one that cannot be found leaves the menu
    // as it was.
    auto nodes = nodes_of(c, items);
    if (!nodes) return nodes.error();
    if (auto ok = insert_items(menu, *nodes, at); !ok) return Answer::error(ok.error());
    return Answer::json(nullptr);
}

// The quit item ends the program, so it always says so: a page cannot label it as something else.
std::optional<Answer> fixed_text(const MenuNode& node) {
    // An Answer is the refusal to send back; nothing means that the text may be set. The check
    // reads `predefined` as well as the kind, so both must be set on the node before it is called.
    if (node.kind == MenuKind::Predefined && node.predefined == PredefinedItem::Quit)
        return Answer::error("the text of the predefined item `Quit` cannot be changed");
    return std::nullopt;
}

// Filing comes last, so a description refused on the way leaves no id for the node in the resource
// table; the half-built node goes when its last pointer does.
Answer new_node(Invocation& c, const ItemDescription& d) {
    auto node = make_node(d.kind.value);
    if (d.id && !d.id->value.empty()) node->id = d.id->value;
    // This has to come before the text is handled: it gives fixed_text the `predefined` value to
    // judge, and it sets the default text that the page's own may then replace.
    if (ItemDescription::predefined(d)) {
        node->predefined = d.item.value;
        node->text = predefined_text(d.item.value);
    }
    if (d.text) {
        // Any text given for Quit is refused, even one equal to its default; the page has to leave
        // the argument out.
        if (auto fixed = fixed_text(*node)) return *fixed;
        node->text = d.text->value;
    }
    // An item is enabled and unchecked unless the page says otherwise.
    node->enabled = d.enabled.value_or(true);
    d.accelerator.apply_to(*node);
    node->checked = d.checked.value_or(false);
    if (d.icon) {
        auto icon = icon_of(c, *d.icon);
        if (!icon) return icon.error();
        node->icon = std::move(*icon);
    }
    // The node is still empty, so position 0 keeps the items in the order the page gave. On
    // success the null answer of insert is dropped, because the page is to get the ids from file.
    if (d.items)
        if (auto put = insert(c, *node, *d.items, 0); put.is_error()) return put;
    node->handler = d.handler.value_or(nullptr);
    return file(c, node);
}

// Works without a call and so files nothing: the nodes have no resource ids yet. "create_default"
// files the top menu alone, and a node below it gets its id when "items", "get" or "remove_at"
// first hands it to the page.
NodePtr default_menu() {
    const auto predefined = [](PredefinedItem which) {
        auto node = make_node(MenuKind::Predefined);
        node->predefined = which;
        node->text = predefined_text(which);
        return node;
    };
    // The result of insert_items is dropped here and below; the nodes put in were made on the spot
    // and sit in no other menu.
    const auto submenu = [](std::string text, const std::vector<NodePtr>& items) {
        auto node = make_node(MenuKind::Submenu);
        node->text = std::move(text);
        (void)insert_items(*node, items, 0);
        return node;
    };
    auto menu = make_node(MenuKind::Menu);
    (void)insert_items(*menu,
                       {
                           submenu("Tệp", {predefined(PredefinedItem::Quit)}),
                           submenu("Chỉnh sửa", {predefined(PredefinedItem::Undo), predefined(PredefinedItem::Redo),
                                                 predefined(PredefinedItem::Separator), predefined(PredefinedItem::Cut),
                                                 predefined(PredefinedItem::Copy), predefined(PredefinedItem::Paste),
                                                 predefined(PredefinedItem::SelectAll)}),
                           submenu("Cửa sổ", {predefined(PredefinedItem::Maximize)}),
                       },
                       0);
    return menu;
}

// The node of `ref` when it is of a kind that has `p`.
std::expected<NodePtr, Answer> item_of(Invocation& c, MenuRef ref, Property p) {
    // The node is looked up first, so a bad id is reported as such and not as a missing property.
    // Then its kind must be among those of `p`: an Icon asked for check_property is refused with a
    // text that ends in "has no check mark".
    auto node = lookup(c, ref);
    if (!node) return node;
    if (std::find(p.kinds.begin(), p.kinds.end(), (*node)->kind) == p.kinds.end())
        return std::unexpected(
            Answer::error("a " + std::string(kind_name((*node)->kind)) + " has no " + std::string(p.what)));
    return node;
}

// Tells NodeCommands::add whether to refresh the shown menus after the command has succeeded.
enum class Effect { Reads, Changes };

// Registers the commands on nodes. A command that changes a node shows the change at once
// wherever its menu is attached.
class NodeCommands {
public:
    // Keeps a reference to `g`, so it must not be used after the command table has been handed on;
    // it serves only while commands are being registered.
    NodeCommands(bridge::Commands& g, std::shared_ptr<PageMenus> menus) : g_(g), menus_(std::move(menus)) {}

    // `run(call, args)`.
    template <typename Args, typename Run>
    void add(std::string name, Effect effect, Run run) {
        // The handler captures its own copy of the shared pointer and not `this`, because the
        // NodeCommands object is gone by the time a page calls the command.
        g_.sync<Args>(std::move(name),
                      [effect, menus = menus_, run = std::move(run)](Invocation& c, const Args& a) -> Answer {
                          Answer answer = run(c, a);
                          // The refresh follows the change, since it has to show the new state,
                          // and a refused command skips it.
                          if (effect == Effect::Changes && !answer.is_error()) menus->refresh();
                          return answer;
                      });
    }
    // `run(call, menu, args)` on the node of `rid` that holds items.
    template <typename Args, typename Run>
    void on_menu(std::string name, Effect effect, Run run) {
        // Built on add, so the refresh rule holds here too. The local `menu` pointer owns a share
        // of the node while `run` works on the plain reference.
        add<Args>(std::move(name), effect, [run = std::move(run)](Invocation& c, const Args& a) -> Answer {
            auto menu = menu_of(c, a.rid);
            if (!menu) return menu.error();
            return run(c, **menu, a);
        });
    }
    // `run(call, item, args)` on the node of `rid` when it has `p`.
    template <typename Args, typename Run>
    void on_item(std::string name, Property p, Effect effect, Run run) {
        // The kind is checked before `run` starts, so a handler can use the property's field
        // without testing the kind again. `p` is captured by value, since the parameter ends with
        // this call.
        add<Args>(std::move(name), effect, [p, run = std::move(run)](Invocation& c, const Args& a) -> Answer {
            auto item = item_of(c, a.rid, p);
            if (!item) return item.error();
            return run(c, **item, a);
        });
    }

private:
    bridge::Commands& g_;
    std::shared_ptr<PageMenus> menus_;
};

// Both commands count as reading: a node just made is in no shown menu yet, so there is nothing to
// refresh.
void add_making_commands(NodeCommands& r) {
    r.add<ItemDescription>("new", Effect::Reads, new_node);
    r.add<MenuHandler>("create_default", Effect::Reads, [](Invocation& c, const MenuHandler& a) {
        auto menu = default_menu();
        menu->handler = a.handler.value_or(nullptr);
        return file(c, menu);
    });
}

// What a menu or a submenu holds.
void add_container_commands(NodeCommands& r) {
    // The size is taken before anything goes in: with 3 items the new ones start at position 3.
    r.on_menu<ItemsAdded>("append", Effect::Changes, [](Invocation& c, MenuNode& menu, const ItemsAdded& a) {
        return insert(c, menu, a.items, menu.items.size());
    });
    r.on_menu<ItemsAdded>("prepend", Effect::Changes, [](Invocation& c, MenuNode& menu, const ItemsAdded& a) {
        return insert(c, menu, a.items, 0);
    });
    r.on_menu<ItemsInserted>("insert", Effect::Changes, [](Invocation& c, MenuNode& menu, const ItemsInserted& a) {
        // The items are found first: one that is not there is the error even at a bad position.
        auto nodes = nodes_of(c, a.items);
        // The insert helper is not used here because the position check has to stand between
        // finding the items and putting them in.
        if (!nodes) return nodes.error();
        // A position equal to the size is allowed. With 3 items, 3 appends and 4 is refused.
        if (a.position > menu.items.size())
            return Answer::error("position " + std::to_string(a.position) + " is past the menu's " +
                                 std::to_string(menu.items.size()) + " items");
        // The check above also keeps the 64-bit position within the range of std::size_t.
        if (auto ok = insert_items(menu, *nodes, a.position); !ok) return Answer::error(ok.error());
        return Answer::json(nullptr);
    });
    r.on_menu<ItemRemoved>("remove", Effect::Changes, [](Invocation& c, MenuNode& menu, const ItemRemoved& a) {
        auto item = lookup(c, a.item);
        if (!item) return item.error();
        // Compares pointers, not text ids, and looks only at the menu's direct items: one that
        // sits in a submenu of it is reported as not in this menu.
        auto it = std::find(menu.items.begin(), menu.items.end(), *item);
        if (it == menu.items.end()) return Answer::error("the item is not in this menu");
        remove_item_at(menu, std::size_t(it - menu.items.begin()));
        return Answer::json(nullptr);
    });
    r.on_menu<ItemAt>("remove_at", Effect::Changes, [](Invocation& c, MenuNode& menu, const ItemAt& a) {
        // A position past the end is answered with null and is no error, unlike in "insert". With
        // 3 items, 0 to 2 remove something and 3 does not; an empty menu always gives null.
        if (a.position >= menu.items.size()) return Answer::json(nullptr);
        // The removed node is described so that the page has a live id for it, even if it never
        // held one, and can put it into a menu again.
        return describe(c, remove_item_at(menu, a.position));
    });
    // Counts as reading although rid_of may file nodes: that hands out ids and changes nothing
    // that is shown. An empty menu gives an empty list, and one failed filing fails the whole
    // answer.
    r.on_menu<NodeRid>("items", Effect::Reads, [](Invocation& c, MenuNode& menu, const NodeRid&) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : menu.items) {
            auto rid = rid_of(c, item);
            if (!rid) return Answer::error(rid.error());
            list.push_back({{"rid", *rid}, {"kind", kind_name(item->kind)}, {"id", item->id}});
        }
        return Answer::json(list);
    });
    r.on_menu<ItemById>("get", Effect::Reads, [](Invocation& c, MenuNode& menu, const ItemById& a) {
        // An id that is not found is answered with null, so the page can ask whether an item
        // exists without handling an error.
        auto found = find_by_id(menu, a.id);
        if (!found) return Answer::json(nullptr);
        return describe(c, found);
    });
}

// An item's own state.
void add_item_commands(NodeCommands& r) {
    r.on_item<NodeRid>("text", text_property, Effect::Reads,
                       [](Invocation&, MenuNode& item, const NodeRid&) { return Answer::json(item.text); });
    r.on_item<ItemText>("set_text", text_property, Effect::Changes, [](Invocation&, MenuNode& item, const ItemText& a) {
        // The same check as in new_node; without it a page could make the Quit item with its own
        // text and rename it afterwards.
        if (auto fixed = fixed_text(item)) return *fixed;
        item.text = a.text.value;
        return Answer::json(nullptr);
    });
    r.on_item<NodeRid>("is_enabled", enabled_property, Effect::Reads,
                       [](Invocation&, MenuNode& item, const NodeRid&) { return Answer::json(item.enabled); });
    r.on_item<ItemEnabled>("set_enabled", enabled_property, Effect::Changes,
                           [](Invocation&, MenuNode& item, const ItemEnabled& a) {
                               item.enabled = a.on;
                               return Answer::json(nullptr);
                           });
    r.on_item<NodeRid>("is_checked", check_property, Effect::Reads,
                       [](Invocation&, MenuNode& item, const NodeRid&) { return Answer::json(item.checked); });
    r.on_item<ItemChecked>("set_checked", check_property, Effect::Changes,
                           [](Invocation&, MenuNode& item, const ItemChecked& a) {
                               item.checked = a.on;
                               return Answer::json(nullptr);
                           });
    r.on_item<ItemAccelerator>("set_accelerator", accelerator_property, Effect::Changes,
                               [](Invocation&, MenuNode& item, const ItemAccelerator& a) {
                                   a.accelerator.apply_to(item);
                                   return Answer::json(nullptr);
                               });
    r.on_item<ItemIcon>("set_icon", icon_property, Effect::Changes,
                        [](Invocation& c, MenuNode& item, const ItemIcon& a) {
                            // The new icon is built aside first, so an image that cannot be used
                            // leaves the item with its old one. When the page gives none, the
                            // empty value clears the icon.
                            std::optional<platform::IconImage> icon;
                            if (a.icon) {
                                auto image = icon_of(c, *a.icon);
                                if (!image) return image.error();
                                icon = std::move(*image);
                            }
                            item.icon = std::move(icon);
                            return Answer::json(nullptr);
                        });
}

}  // namespace

bridge::Commands menu_commands(App& app, std::shared_ptr<PageMenus> menus) {
    bridge::Commands g("menu");
    // Lives only as long as this function and writes into `g`; the handlers it registers hold
    // `menus` themselves and do not depend on it.
    NodeCommands nodes(g, menus);
    add_making_commands(nodes);
    add_container_commands(nodes);
    add_item_commands(nodes);
    // `menus` is moved here, so this must remain its last use. These handlers also keep a
    // reference to `app`, which therefore has to outlive the commands.
    add_display_commands(g, app, std::move(menus));
    return g;
}

std::unique_ptr<shell::Group> menu_group() {
    return shell::make_group("menu", [](shell::GroupContext& context) -> std::expected<void, std::string> {
        // The commands share the application's own PageMenus, so a refresh here reaches the menus
        // that the display commands attached.
        context.add_commands(menu_commands(context.app(), context.app().page_menus()));
        return {};
    });
}

}  // namespace kelvaro::groups::menu
