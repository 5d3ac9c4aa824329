// The menu group: menus and their items as resources of the page that made them.
#include <chrono>

#include "bridge/bridge.hpp"
#include "groups/menu/menu_group.hpp"
#include "shell/app.hpp"
#include "shell/group_support.hpp"
#include "shell/image.hpp"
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

// How recent the person's click or key press must be for a pop-up menu to open.
constexpr auto popup_after_input = std::chrono::seconds(5);

std::expected<NodePtr, Answer> node_by_rid(Invocation& c, ResourceId rid) {
    auto node = c.bridge.resources().get<MenuNode>(c.webview, rid);
    if (!node) return std::unexpected(Answer::error(node.error()));
    return *node;
}

std::expected<NodePtr, Answer> node_arg(Invocation& c, std::string_view key = "rid") {
    auto rid = c.arg<ResourceId>(key);
    if (!rid) return std::unexpected(rid.error());
    return node_by_rid(c, *rid);
}

// The rids of member `key` (an array of resource ids) as nodes, in order.
std::expected<std::vector<NodePtr>, Answer> nodes_arg(Invocation& c, std::string_view key) {
    auto list = c.arg<nlohmann::json>(key);
    if (!list) return std::unexpected(list.error());
    if (!list->is_array())
        return std::unexpected(c.invalid(key, support::type_mismatch(*list, "an array of resource ids")));
    if (list->size() > max_menu_items)
        return std::unexpected(Answer::error("a menu holds at most " + std::to_string(max_menu_items) + " items"));
    std::vector<NodePtr> nodes;
    for (const auto& v : *list) {
        auto rid = support::read_integer<ResourceId>(v);
        if (!rid) return std::unexpected(c.invalid(key, rid.error()));
        auto node = node_by_rid(c, *rid);
        if (!node) return std::unexpected(node.error());
        nodes.push_back(std::move(*node));
    }
    return nodes;
}

// A text the menu shows or reports: UTF-8 without NUL, of bounded size.
std::expected<std::string, Answer> text_arg(Invocation& c, std::string_view key, bool required) {
    auto text = c.optional_arg<std::string>(key);
    if (!text) return std::unexpected(text.error());
    if (!*text) {
        if (required) return std::unexpected(c.arg<std::string>(key).error());
        return std::string();
    }
    std::string decoded;
    support::url::detail::append_valid_utf8(decoded, **text);
    if (decoded != **text || (*text)->find('\0') != std::string::npos)
        return std::unexpected(c.invalid(key, "the text must be UTF-8 without NUL characters"));
    if ((*text)->size() > max_menu_text)
        return std::unexpected(c.invalid(key, "the text is longer than " + std::to_string(max_menu_text) + " bytes"));
    return std::move(**text);
}

// The icon of member `key`: an image resource of the page, or null for none.
std::expected<std::optional<platform::IconImage>, Answer> icon_arg(Invocation& c, std::string_view key) {
    auto rid = c.optional_arg<ResourceId>(key);
    if (!rid) return std::unexpected(rid.error());
    if (!*rid) return std::optional<platform::IconImage>{};
    auto image = c.bridge.resources().get<Image>(c.webview, **rid);
    if (!image) return std::unexpected(Answer::error(image.error()));
    return std::optional<platform::IconImage>(
        platform::IconImage{(*image)->pixels(), (*image)->width(), (*image)->height()});
}

std::expected<void, Answer> accelerator_arg(Invocation& c, MenuNode& node) {
    auto text = c.optional_arg<std::string>("accelerator");
    if (!text) return std::unexpected(text.error());
    if (!*text) {
        node.accelerator.reset();
        node.accelerator_text.clear();
        return {};
    }
    auto parsed = parse_accelerator(**text);
    if (!parsed) return std::unexpected(Answer::error(parsed.error()));
    node.accelerator = std::move(*parsed);
    node.accelerator_text = std::move(**text);
    return {};
}

std::expected<std::shared_ptr<bridge::PageChannel>, Answer> optional_channel(Invocation& c, std::string_view key) {
    auto present = c.optional_arg<nlohmann::json>(key);
    if (!present) return std::unexpected(present.error());
    if (!*present) return std::shared_ptr<bridge::PageChannel>{};
    return c.channel_arg(key);
}

// The id the page holds `node` under, filing it again when the page has closed that id.
std::expected<ResourceId, std::string> rid_of(Invocation& c, const NodePtr& node) {
    if (node->rid) {
        auto held = c.bridge.resources().get<MenuNode>(c.webview, *node->rid);
        if (held && *held == node) return *node->rid;
    }
    auto rid = c.bridge.resources().add(c.webview, node);
    if (!rid) return rid;
    node->rid = *rid;
    return *rid;
}

Answer describe(Invocation& c, const NodePtr& node) {
    auto rid = rid_of(c, node);
    if (!rid) return Answer::error(rid.error());
    return Answer::json({{"rid", *rid}, {"kind", kind_name(node->kind)}, {"id", node->id}});
}

Answer file(Invocation& c, const NodePtr& node) {
    auto rid = rid_of(c, node);
    if (!rid) return Answer::error(rid.error());
    return Answer::json({{"rid", *rid}, {"id", node->id}});
}

NodePtr make_node(MenuKind kind) {
    auto node = std::make_shared<MenuNode>();
    node->kind = kind;
    node->serial = next_menu_serial();
    node->id = std::to_string(node->serial);
    return node;
}

std::expected<void, Answer> insert_nodes(MenuNode& menu, const std::vector<NodePtr>& items, std::size_t at) {
    if (auto ok = insert_items(menu, items, at); !ok) return std::unexpected(Answer::error(ok.error()));
    return {};
}

// The quit item ends the program, so it always says so: a page cannot label it as something else.
std::optional<Answer> fixed_text(const MenuNode& node) {
    if (node.kind == MenuKind::Predefined && node.predefined == PredefinedItem::Quit)
        return Answer::error("the text of the predefined item `Quit` cannot be changed");
    return std::nullopt;
}

Answer new_node(Invocation& c) {
    auto kind_text = c.arg<std::string>("kind");
    if (!kind_text) return kind_text.error();
    auto kind = kind_from_name(*kind_text);
    if (!kind) return c.invalid("kind", "unknown menu kind `" + *kind_text + "`");
    auto node = make_node(*kind);
    if (auto id = text_arg(c, "id", false); !id) return id.error();
    else if (!id->empty()) node->id = std::move(*id);

    if (*kind == MenuKind::Predefined) {
        auto item = c.arg<std::string>("item");
        if (!item) return item.error();
        auto which = predefined_from_name(*item);
        if (!which) return Answer::error("the predefined item `" + *item + "` is not supported on this platform");
        node->predefined = *which;
        node->text = predefined_text(*which);
    }
    if (*kind != MenuKind::Menu) {
        auto given = c.optional_arg<std::string>("text");
        if (!given) return given.error();
        if (*given) {
            if (auto fixed = fixed_text(*node)) return *fixed;
            auto text = text_arg(c, "text", false);
            if (!text) return text.error();
            node->text = std::move(*text);
        }
        auto enabled = c.optional_arg<bool>("enabled");
        if (!enabled) return enabled.error();
        node->enabled = enabled->value_or(true);
        if (auto a = accelerator_arg(c, *node); !a) return a.error();
    }
    if (*kind == MenuKind::Check) {
        auto checked = c.optional_arg<bool>("checked");
        if (!checked) return checked.error();
        node->checked = checked->value_or(false);
    }
    if (*kind == MenuKind::Icon) {
        auto icon = icon_arg(c, "icon");
        if (!icon) return icon.error();
        node->icon = std::move(*icon);
    }
    if (node->holds_items()) {
        auto present = c.optional_arg<nlohmann::json>("items");
        if (!present) return present.error();
        if (*present) {
            auto items = nodes_arg(c, "items");
            if (!items) return items.error();
            if (auto ok = insert_nodes(*node, *items, 0); !ok) return ok.error();
        }
    }
    auto handler = optional_channel(c, "handler");
    if (!handler) return handler.error();
    node->handler = std::move(*handler);
    return file(c, node);
}

// Member `at`, where a pop-up opens: {x, y} in the window's client area, each a screen coordinate
// (a point far outside is clamped; the window system moves the menu onto the screen anyway).
std::expected<std::optional<platform::Position>, Answer> popup_position(Invocation& c) {
    auto at = c.optional_arg<nlohmann::json>("at");
    if (!at) return std::unexpected(at.error());
    if (!*at) return std::nullopt;
    const auto& p = **at;
    if (!p.is_object() || !p.contains("x") || !p.contains("y"))
        return std::unexpected(c.invalid("at", "expected a position {x, y}"));
    auto x = support::read_screen_coordinate(p.at("x"));
    if (!x) return std::unexpected(c.invalid("at.x", x.error()));
    auto y = support::read_screen_coordinate(p.at("y"));
    if (!y) return std::unexpected(c.invalid("at.y", y.error()));
    return platform::Position{double(*x), double(*y)};
}

// The menu of `rid` that holds items.
std::expected<NodePtr, Answer> menu_arg(Invocation& c) {
    auto menu = node_arg(c);
    if (!menu) return menu;
    if (!(*menu)->holds_items())
        return std::unexpected(Answer::error("a " + std::string(kind_name((*menu)->kind)) + " holds no items"));
    return menu;
}

// The item of `rid`, when it is of a kind that has `what`.
std::expected<NodePtr, Answer> item_arg(Invocation& c, std::initializer_list<MenuKind> kinds, std::string_view what) {
    auto node = node_arg(c);
    if (!node) return node;
    if (std::find(kinds.begin(), kinds.end(), (*node)->kind) == kinds.end())
        return std::unexpected(
            Answer::error("a " + std::string(kind_name((*node)->kind)) + " has no " + std::string(what)));
    return node;
}

constexpr std::initializer_list<MenuKind> labelled = {MenuKind::MenuItem, MenuKind::Check, MenuKind::Icon,
                                                      MenuKind::Predefined, MenuKind::Submenu};

NodePtr default_menu() {
    const auto predefined = [](PredefinedItem which) {
        auto node = make_node(MenuKind::Predefined);
        node->predefined = which;
        node->text = predefined_text(which);
        return node;
    };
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

}  // namespace

bridge::CommandGroup menu_commands(App& app, std::shared_ptr<PageMenus> menus) {
    bridge::CommandGroup g("menu");
    // Every change shows at once wherever the menu is attached.
    const auto changing = [menus](std::function<Answer(Invocation&)> run) {
        return [menus, run = std::move(run)](Invocation& c) {
            Answer answer = run(c);
            if (!answer.is_error()) menus->refresh();
            return answer;
        };
    };
    g.sync("new", new_node);
    g.sync("create_default", [](Invocation& c) {
        auto handler = optional_channel(c, "handler");
        if (!handler) return handler.error();
        auto menu = default_menu();
        menu->handler = std::move(*handler);
        return file(c, menu);
    });
    const auto inserting = [](std::optional<bool> at_start) {
        return [at_start](Invocation& c) {
            auto menu = menu_arg(c);
            if (!menu) return menu.error();
            auto items = nodes_arg(c, "items");
            if (!items) return items.error();
            std::size_t at = (*menu)->items.size();
            if (at_start && *at_start) at = 0;
            if (!at_start) {
                auto position = c.arg<std::uint64_t>("position");
                if (!position) return position.error();
                if (*position > at)
                    return Answer::error("position " + std::to_string(*position) + " is past the menu's " +
                                         std::to_string(at) + " items");
                at = *position;
            }
            if (auto ok = insert_nodes(**menu, *items, at); !ok) return ok.error();
            return Answer::json(nullptr);
        };
    };
    g.sync("append", changing(inserting(false)));
    g.sync("prepend", changing(inserting(true)));
    g.sync("insert", changing(inserting(std::nullopt)));
    g.sync("remove", changing([](Invocation& c) {
               auto menu = menu_arg(c);
               if (!menu) return menu.error();
               auto item = node_arg(c, "item");
               if (!item) return item.error();
               auto& items = (*menu)->items;
               auto it = std::find(items.begin(), items.end(), *item);
               if (it == items.end()) return Answer::error("the item is not in this menu");
               remove_item_at(**menu, std::size_t(it - items.begin()));
               return Answer::json(nullptr);
           }));
    g.sync("remove_at", changing([](Invocation& c) {
               auto menu = menu_arg(c);
               if (!menu) return menu.error();
               auto position = c.arg<std::uint64_t>("position");
               if (!position) return position.error();
               auto& items = (*menu)->items;
               if (*position >= items.size()) return Answer::json(nullptr);
               return describe(c, remove_item_at(**menu, *position));
           }));
    g.sync("items", [](Invocation& c) {
        auto menu = menu_arg(c);
        if (!menu) return menu.error();
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : (*menu)->items) {
            auto rid = rid_of(c, item);
            if (!rid) return Answer::error(rid.error());
            list.push_back({{"rid", *rid}, {"kind", kind_name(item->kind)}, {"id", item->id}});
        }
        return Answer::json(list);
    });
    g.sync("get", [](Invocation& c) {
        auto menu = menu_arg(c);
        if (!menu) return menu.error();
        auto id = c.arg<std::string>("id");
        if (!id) return id.error();
        auto found = find_by_id(**menu, *id);
        if (!found) return Answer::json(nullptr);
        return describe(c, found);
    });
    g.sync("text", [](Invocation& c) {
        auto item = item_arg(c, labelled, "text");
        if (!item) return item.error();
        return Answer::json((*item)->text);
    });
    g.sync("set_text", changing([](Invocation& c) {
               auto item = item_arg(c, labelled, "text");
               if (!item) return item.error();
               if (auto fixed = fixed_text(**item)) return *fixed;
               auto text = text_arg(c, "text", true);
               if (!text) return text.error();
               (*item)->text = std::move(*text);
               return Answer::json(nullptr);
           }));
    g.sync("is_enabled", [](Invocation& c) {
        auto item = item_arg(c, labelled, "enabled state");
        if (!item) return item.error();
        return Answer::json((*item)->enabled);
    });
    g.sync("set_enabled", changing([](Invocation& c) {
               auto item = item_arg(c, labelled, "enabled state");
               if (!item) return item.error();
               auto enabled = c.arg<bool>("enabled");
               if (!enabled) return enabled.error();
               (*item)->enabled = *enabled;
               return Answer::json(nullptr);
           }));
    g.sync("is_checked", [](Invocation& c) {
        auto item = item_arg(c, {MenuKind::Check}, "check mark");
        if (!item) return item.error();
        return Answer::json((*item)->checked);
    });
    g.sync("set_checked", changing([](Invocation& c) {
               auto item = item_arg(c, {MenuKind::Check}, "check mark");
               if (!item) return item.error();
               auto checked = c.arg<bool>("checked");
               if (!checked) return checked.error();
               (*item)->checked = *checked;
               return Answer::json(nullptr);
           }));
    g.sync("set_accelerator", changing([](Invocation& c) {
               auto item = item_arg(c, {MenuKind::MenuItem, MenuKind::Check, MenuKind::Icon}, "accelerator");
               if (!item) return item.error();
               if (auto a = accelerator_arg(c, **item); !a) return a.error();
               return Answer::json(nullptr);
           }));
    g.sync("set_icon", changing([](Invocation& c) {
               auto item = item_arg(c, {MenuKind::Icon}, "icon");
               if (!item) return item.error();
               auto icon = icon_arg(c, "icon");
               if (!icon) return icon.error();
               (*item)->icon = std::move(*icon);
               return Answer::json(nullptr);
           }));
    g.sync("popup", [&app, menus](Invocation& c) {
        auto menu = menu_arg(c);
        if (!menu) return menu.error();
        auto label = c.optional_arg<std::string>("label");
        if (!label) return label.error();
        auto w = target_window(app, c, *label);
        if (!w) return w.error();
        // A pop-up menu takes the display's pointer and keyboard: it opens for a person who has
        // just clicked or pressed a key in the calling page, never on the page's word alone.
        // One input opens one menu.
        const platform::WebView* view = app.find_webview(c.webview);
        const auto input = view ? view->last_input() : std::nullopt;
        if (!input || std::chrono::steady_clock::now() - *input > popup_after_input ||
            (menus->popup_input && *input <= *menus->popup_input))
            return Answer::error("a pop-up menu opens only just after a click or a key press in the page");
        platform::MenuPopup where;
        auto at = popup_position(c);
        if (!at) return at.error();
        where.position = *at;
        auto shown = app.platform().menus().popup_menu(*(*w)->native, platform_entries(**menu), where,
                                                       menus->chooser(*menu, (*w)->label));
        if (!shown) return Answer::error(shown.error());
        menus->popup_input = input;
        menus->keep_popup(*menu, c.webview);
        return Answer::json(nullptr);
    });
    // This desktop has no application-wide menu bar: the application's menu is every window's bar.
    g.sync("set_as_app_menu", [&app, menus](Invocation& c) {
        auto rid = c.optional_arg<ResourceId>("rid");
        if (!rid) return rid.error();
        NodePtr menu;
        if (*rid) {
            auto m = menu_arg(c);
            if (!m) return m.error();
            menu = *m;
        }
        for (const auto& label : app.window_labels())
            if (auto set = menus->set_window_menu(label, menu); !set) return Answer::error(set.error());
        return Answer::json(nullptr);
    });
    g.sync("set_as_window_menu", [&app, menus](Invocation& c) {
        auto rid = c.optional_arg<ResourceId>("rid");
        if (!rid) return rid.error();
        NodePtr menu;
        if (*rid) {
            auto m = menu_arg(c);
            if (!m) return m.error();
            menu = *m;
        }
        auto label = c.optional_arg<std::string>("label");
        if (!label) return label.error();
        auto w = target_window(app, c, *label);
        if (!w) return w.error();
        if (auto set = menus->set_window_menu((*w)->label, menu); !set) return Answer::error(set.error());
        return Answer::json(nullptr);
    });
    for (const char* name : {"set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"})
        g.sync(name,
               [name](Invocation&) { return Answer::error(std::string(name) + " is not supported on this platform"); });
    return g;
}

std::unique_ptr<shell::Integration> menu_group() {
    return shell::make_group("menu", [](shell::IntegrationContext& context) -> std::expected<void, std::string> {
        context.add_command_group(menu_commands(context.app(), context.app().page_menus()));
        return {};
    });
}

}  // namespace kelvaro::groups::menu
