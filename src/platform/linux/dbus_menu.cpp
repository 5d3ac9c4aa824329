/*
 * Serves a menu over D-Bus as com.canonical.dbusmenu. replace stores the entries and numbers them
 * into a flat list of nodes, with the root at 0; clients use these numbers to ask for layouts and
 * properties and to report clicks. call unpacks each request, answers it from the nodes and
 * returns the entry chosen, if any, to its own caller. The nodes point into the stored entries, so
 * the two must be rebuilt together.
 */
#include "platform/linux/dbus_menu.hpp"

#include <algorithm>

#include "platform/linux/glib_handles.hpp"
#include "platform/linux/gtk_menu.hpp"
#include "platform/linux/session_bus.hpp"
#include "platform/linux_rules/desktop_bus.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

// The signatures have to agree with the format strings in call: GetLayout's three inputs are
// unpacked there as (ii@as), and its two outputs are built as (u@(ia{sv}av)).
constexpr const char* menu_introspection = R"xml(<node><interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
    <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="as" direction="in"/>
    <arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/>
  </method>
  <method name="GetGroupProperties">
    <arg type="ai" direction="in"/><arg type="as" direction="in"/><arg type="a(ia{sv})" direction="out"/>
  </method>
  <method name="GetProperty">
    <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
  </method>
  <method name="Event">
    <arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="in"/><arg type="u" direction="in"/>
  </method>
  <method name="EventGroup">
    <arg type="a(isvu)" direction="in"/><arg type="ai" direction="out"/>
  </method>
  <method name="AboutToShow"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
  <method name="AboutToShowGroup">
    <arg type="ai" direction="in"/><arg type="ai" direction="out"/><arg type="ai" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})"/><arg type="a(ias)"/></signal>
  <signal name="LayoutUpdated"><arg type="u"/><arg type="i"/></signal>
  <signal name="ItemActivationRequested"><arg type="i"/><arg type="u"/></signal>
</interface></node>)xml";

// A menu entry's side of an icon: small, as menus show them.
constexpr int menu_icon_side = 16;

std::vector<std::string> strings_of(GVariant* array) {
    std::vector<std::string> out;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    // "&s" lends the string from the array, so there is nothing to free, but it has to be copied
    // to outlive the array.
    const gchar* each = nullptr;
    while (g_variant_iter_next(&iter, "&s", &each)) out.emplace_back(each);
    return out;
}

// Gives an empty result when the image cannot be loaded, scaled or encoded, which later means no
// icon property. The proportions are not kept: 64x32 becomes 16x16, not 16x8.
std::vector<unsigned char> png_of(const IconImage& image) {
    const auto pixbuf = pixbuf_of(image);
    if (!pixbuf) return {};
    const ObjectRef<GdkPixbuf> scaled(
        gdk_pixbuf_scale_simple(pixbuf.get(), menu_icon_side, menu_icon_side, GDK_INTERP_BILINEAR));
    OwnedText buffer;
    gsize size = 0;
    std::vector<unsigned char> png;
    // Copied by its length, since PNG data may contain zero bytes.
    if (scaled && gdk_pixbuf_save_to_buffer(scaled.get(), put(buffer), &size, "png", nullptr, nullptr))
        png.assign(reinterpret_cast<unsigned char*>(buffer.get()),
                   reinterpret_cast<unsigned char*>(buffer.get()) + size);
    return png;
}

// A key combination as dbusmenu names it: modifiers then the key, by GDK's key names.
GVariant* shortcut_of(const MenuAccelerator& a) {
    // The result is a list of combinations, each a list of names. Here it holds just one:
    // Control+Shift and a key give [["Control", "Shift", key name]].
    GVariantBuilder keys;
    g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
    if (a.control) g_variant_builder_add(&keys, "s", "Control");
    if (a.alt) g_variant_builder_add(&keys, "s", "Alt");
    if (a.shift) g_variant_builder_add(&keys, "s", "Shift");
    if (a.super) g_variant_builder_add(&keys, "s", "Super");
    // GDK returns null for a key value it has no name for, and a D-Bus string cannot be null.
    const gchar* name = gdk_keyval_name(accelerator_keyval(a.key));
    g_variant_builder_add(&keys, "s", name ? name : "");
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("aas"));
    g_variant_builder_add_value(&list, g_variant_builder_end(&keys));
    return g_variant_builder_end(&list);
}

}  // namespace

GDBusInterfaceInfo* DbusMenu::interface_info() {
    // Parsed on first use and kept for the life of the process, so the returned pointer stays
    // valid. The XML declares a single interface, hence index 0.
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(menu_introspection, nullptr);
    return node->interfaces[0];
}

DbusMenu::DbusMenu(std::vector<MenuItemOptions> entries) { replace(std::move(entries)); }

// The entries must be in their final place before index takes their addresses, and entries_ must
// not be resized afterwards. Node 0 is the root and has no entry, so code that reads an entry has
// to rule it out first. The revision goes out with each layout and lets a client tell a newer one.
void DbusMenu::replace(std::vector<MenuItemOptions> entries) {
    entries_ = std::move(entries);
    nodes_.clear();
    nodes_.push_back({nullptr, {}, {}});
    index(entries_, 0);
    ++revision_;
}

// Numbers the entries depth first, a submenu before its contents. Open, More (A, B), Quit become
// 1, 2 (3, 4), 5, and the root's children are 1, 2 and 5.
void DbusMenu::index(std::vector<MenuItemOptions>& entries, std::int32_t parent) {
    for (auto& entry : entries) {
        const auto number = static_cast<std::int32_t>(nodes_.size());
        // Reached by index each time, because push_back may move the nodes and a kept reference
        // would dangle.
        nodes_[std::size_t(parent)].children.push_back(number);
        nodes_.push_back({&entry, {}, {}});
        // Encoded once here, so that property requests need not repeat the work.
        if (entry.kind == MenuItemKind::Icon && entry.icon) nodes_.back().png = png_of(*entry.icon);
        if (entry.kind == MenuItemKind::Submenu) index(entry.children, number);
    }
}

// Builds the property dictionary of one node; an empty `names` asks for all of them. `number` is
// not checked here, so callers have to. The result is a floating variant, which its taker must
// consume or sink.
GVariant* DbusMenu::properties(std::int32_t number, const std::vector<std::string>& names) const {
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE_VARDICT);
    const auto wanted = [&](std::string_view name) {
        return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
    };
    const auto add = [&](const char* name, GVariant* value) {
        if (wanted(name)) g_variant_builder_add(&out, "{sv}", name, value);
        else sink_variant(value);  // not wanted: dropped
    };
    const Node& node = nodes_[std::size_t(number)];
    // The root has no entry and says only that it has children.
    if (!node.entry) {
        add("children-display", g_variant_new_string("submenu"));
        return g_variant_builder_end(&out);
    }
    const MenuItemOptions& entry = *node.entry;
    if (entry.kind == MenuItemKind::Separator) {
        add("type", g_variant_new_string("separator"));
        return g_variant_builder_end(&out);
    }
    add("label", g_variant_new_string(linux_rules::dbusmenu_label(utf8_text(entry.text)).c_str()));
    add("enabled", g_variant_new_boolean(entry.enabled));
    if (entry.kind == MenuItemKind::Check) {
        add("toggle-type", g_variant_new_string("checkmark"));
        add("toggle-state", g_variant_new_int32(entry.checked ? 1 : 0));
    }
    if (entry.kind == MenuItemKind::Submenu) add("children-display", g_variant_new_string("submenu"));
    // Only entries of kind Icon can have image bytes, as index fills them for no other kind.
    if (!node.png.empty())
        add("icon-data", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, node.png.data(), node.png.size(), 1));
    if (entry.accelerator) add("shortcut", shortcut_of(*entry.accelerator));
    return g_variant_builder_end(&out);
}

GVariant* DbusMenu::properties_of(std::int32_t number) const { return properties(number, {}); }

// Builds a node with its subtree, floating like the properties. A negative depth is passed on
// unchanged and so never runs out; 0 stops. With depth 1 the node lists its direct children, and
// those come with empty child lists. `number` must be valid.
GVariant* DbusMenu::layout(std::int32_t number, int depth, const std::vector<std::string>& names) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (depth != 0)
        for (std::int32_t child : nodes_[std::size_t(number)].children)
            g_variant_builder_add(&children, "v", layout(child, depth < 0 ? depth : depth - 1, names));
    // "@a{sv}" takes the finished dictionary, while "av" takes the builder and ends it.
    return g_variant_new("(i@a{sv}av)", number, properties(number, names), &children);
}

// Turns a click into a choice; other kinds of event give none. Number 0 is refused because the
// root has no entry to read, and disabled entries, separators and submenus cannot be chosen even
// if a client reports a click on them.
std::optional<DbusMenu::Choice> DbusMenu::event(std::int32_t number, const gchar* kind) {
    if (std::string_view(kind) != "clicked" || number <= 0 || std::size_t(number) >= nodes_.size()) return std::nullopt;
    MenuItemOptions& entry = *nodes_[std::size_t(number)].entry;
    if (!entry.enabled || entry.kind == MenuItemKind::Separator || entry.kind == MenuItemKind::Submenu)
        return std::nullopt;
    Choice choice{entry.id, std::nullopt};
    if (entry.kind == MenuItemKind::Check) {
        // The stored state changes here, and the number goes along to tell the caller which node's
        // properties are now different.
        entry.checked = !entry.checked;
        choice.toggled = number;
    }
    return choice;
}

// Flips the first check entry with this id and returns its number, or none when there is no such
// entry. Unlike event, it does not ask whether the entry is enabled. The count starts at 1 to pass
// over the root.
std::optional<std::int32_t> DbusMenu::toggle(const std::string& id) {
    for (std::size_t number = 1; number < nodes_.size(); ++number) {
        MenuItemOptions& entry = *nodes_[number].entry;
        if (entry.kind != MenuItemKind::Check || entry.id != id) continue;
        entry.checked = !entry.checked;
        return std::int32_t(number);
    }
    return std::nullopt;
}

// Answers a read of an interface property with a floating variant, or null for a name it does not
// have.
GVariant* DbusMenu::property(const gchar* name) {
    const std::string_view which(name);
    if (which == "Version") return g_variant_new_uint32(3);
    if (which == "TextDirection") return g_variant_new_string("ltr");
    if (which == "Status") return g_variant_new_string("normal");
    if (which == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    return nullptr;
}

// Every branch must answer the invocation exactly once, with a value or an error, since answering
// gives it up. Only Event and EventGroup can return a choice.
std::optional<DbusMenu::Choice> DbusMenu::call(const gchar* method, GVariant* parameters,
                                               GDBusMethodInvocation* invocation) {
    const std::string_view which(method);
    // Accepts 0, as clients ask for the root's layout; event refuses it separately.
    const auto known = [&](std::int32_t number) { return number >= 0 && std::size_t(number) < nodes_.size(); };
    if (which == "GetLayout") {
        std::int32_t parent = 0;
        std::int32_t depth = -1;
        GVariant* names = nullptr;
        g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
        // "@as" handed over a reference, which the temporary releases once the strings are copied.
        const auto wanted = strings_of(VariantRef(names).get());
        // Checked first because layout indexes the nodes without a test of its own.
        if (!known(parent)) {
            g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error.UnknownId",
                                                       "no such menu entry");
            return std::nullopt;
        }
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(u@(ia{sv}av))", revision_, layout(parent, depth, wanted)));
    } else if (which == "GetGroupProperties") {
        GVariant* number_list = nullptr;
        GVariant* names = nullptr;
        g_variant_get(parameters, "(@ai@as)", &number_list, &names);
        const VariantRef numbers(number_list);
        const auto wanted = strings_of(VariantRef(names).get());
        GVariantBuilder out;
        g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
        gsize count = 0;
        // This points into the data of `numbers`, which therefore has to live until the loop is
        // done.
        const auto* list =
            static_cast<const std::int32_t*>(g_variant_get_fixed_array(numbers.get(), &count, sizeof(std::int32_t)));
        // Unknown numbers are left out of the reply instead of failing the whole request.
        for (gsize i = 0; i < count; ++i)
            if (known(list[i])) g_variant_builder_add(&out, "(i@a{sv})", list[i], properties(list[i], wanted));
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
    } else if (which == "GetProperty") {
        std::int32_t number = 0;
        const gchar* name = nullptr;
        g_variant_get(parameters, "(i&s)", &number, &name);
        VariantRef value;
        // Builds a dictionary with just the one property and looks it up. The lookup returns its
        // own reference, so the value outlives the dictionary. An unknown number and a property
        // the entry lacks end in the same error below.
        if (known(number))
            value.reset(g_variant_lookup_value(sink_variant(properties(number, {name})).get(), name, nullptr));
        if (!value) {
            g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error.UnknownProperty",
                                                       "no such property");
            return std::nullopt;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
    } else if (which == "Event") {
        std::int32_t number = 0;
        const gchar* kind = nullptr;
        GVariant* data = nullptr;
        guint32 time = 0;
        g_variant_get(parameters, "(i&svu)", &number, &kind, &data, &time);
        const VariantRef dropped(data);  // the event's data: unused
        // `kind` is borrowed from the parameters, which may go with the invocation, so it is read
        // before the reply. The reply is empty whether or not something was chosen.
        auto choice = event(number, kind);
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return choice;
    } else if (which == "EventGroup") {
        // Several events at once: the first choice among them counts, as one click is one choice.
        GVariantIter* iter = nullptr;
        g_variant_get(parameters, "(a(isvu))", &iter);
        const OwnedVariantIter events(iter);
        GVariantBuilder unknown;
        g_variant_builder_init(&unknown, G_VARIANT_TYPE("ai"));
        std::optional<Choice> first;
        std::int32_t number = 0;
        const gchar* kind = nullptr;
        GVariant* data = nullptr;
        guint32 time = 0;
        // Each turn hands over a new reference to `data`, which is why it is released inside the
        // loop.
        while (g_variant_iter_next(events.get(), "(i&svu)", &number, &kind, &data, &time)) {
            const VariantRef dropped(data);  // the event's data: unused
            if (!known(number)) g_variant_builder_add(&unknown, "i", number);
            else if (!first) first = event(number, kind);
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &unknown));
        return first;
    } else if (which == "AboutToShow") {
        // False means no update is needed before showing: the nodes are already complete after
        // replace.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (which == "AboutToShowGroup") {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                      g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    } else {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    }
    return std::nullopt;
}

}  // namespace kelvaro::platform::linux_backend
