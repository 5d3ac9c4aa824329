#pragma once
// A tray icon's menu as the desktop's tray hosts read it over the session bus: a
// com.canonical.dbusmenu object. It answers the host's calls from the entries it holds and reports
// the host's choices; the icon that exports it sends its signals. Main thread only.
#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray.hpp"

namespace kelvaro::platform::linux_backend {

class DbusMenu {
public:
    static constexpr const char* interface_name = "com.canonical.dbusmenu";
    // The interface's description, made once and kept for the process.
    static GDBusInterfaceInfo* interface_info();

    explicit DbusMenu(std::vector<MenuItemOptions> entries = {});
    // The numbers point into the entries: never copied or moved.
    DbusMenu(const DbusMenu&) = delete;
    DbusMenu& operator=(const DbusMenu&) = delete;

    [[nodiscard]] bool empty() const { return entries_.empty(); }
    [[nodiscard]] const std::vector<MenuItemOptions>& entries() const { return entries_; }
    // Replaces every entry; the layout's revision goes up, for the LayoutUpdated signal.
    void replace(std::vector<MenuItemOptions> entries);
    [[nodiscard]] std::uint32_t revision() const { return revision_; }

    // A chosen entry: its id, and the number under which the host knows a Check entry whose mark
    // flipped with the choice (for the ItemsPropertiesUpdated signal).
    struct Choice {
        std::string id;
        std::optional<std::int32_t> toggled;
    };
    // Answers one of the interface's method calls. A "clicked" event on an enabled entry that is
    // no submenu is the choice returned; the caller reports it after the answer has gone.
    std::optional<Choice> call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);
    // The value of one of the interface's own properties.
    static GVariant* property(const gchar* name);
    // The properties of the entry numbered `number`, as ItemsPropertiesUpdated carries them.
    GVariant* properties_of(std::int32_t number) const;
    // Flips the mark of the Check entry `id` chosen elsewhere; its number, if it is one.
    std::optional<std::int32_t> toggle(const std::string& id);

private:
    struct Node {
        MenuItemOptions* entry = nullptr;  // null for the root
        std::vector<std::int32_t> children;
        std::vector<unsigned char> png;  // an Icon entry's image
    };
    void index(std::vector<MenuItemOptions>& entries, std::int32_t parent);
    GVariant* layout(std::int32_t number, int depth, const std::vector<std::string>& names) const;
    GVariant* properties(std::int32_t number, const std::vector<std::string>& names) const;
    std::optional<Choice> event(std::int32_t number, const gchar* kind);

    std::vector<MenuItemOptions> entries_;
    std::vector<Node> nodes_;  // by number; 0 is the root
    std::uint32_t revision_ = 1;
};

}  // namespace kelvaro::platform::linux_backend
