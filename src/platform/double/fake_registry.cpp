/*
 * Keeps two trees of keys in memory, one per hive, and serves the registry interface from them. A
 * call such as create, set or delete takes the mutex, then passes through record, which logs its
 * text and returns a planned fault before the trees are touched. The keys handed out hold a hive
 * and a path instead of a node, and look the node up again on every use. The test-side methods
 * work on the same trees but skip record. The mutex is not recursive, so record, find and make
 * expect it held and must not lock it themselves.
 */
#include "platform/double/fake_registry.hpp"

#include <algorithm>

#include "support/ascii.hpp"

namespace kelvaro::platform::testing {

// Each node owns its children, so erasing one entry from the parent's map frees the whole subtree
// below it. Both maps are keyed by folded names, so every lookup has to fold its name first.
struct FakeRegistry::Node {
    std::map<std::string, RegistryValue> values;            // by lower-case name
    std::map<std::string, std::unique_ptr<Node>> children;  // by lower-case name
};

namespace {

// Returned when a key that was opened earlier is no longer in the tree.
constexpr SystemErrorCode error_key_deleted = 1018;

using support::ascii_lower;

// Cuts a path at its backslashes, folds each piece and skips empty ones: "Software\\Foo\" gives
// "software" and "foo". An empty path gives no pieces, which find and make take as the hive's own
// root.
std::vector<std::string> segments(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) out.push_back(ascii_lower(path.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

const char* root_name(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::CurrentUser: return "HKCU";
        case RegistryRoot::LocalMachine: return "HKLM";
        case RegistryRoot::ClassesRoot: return "HKCR";
    }
    return "?";
}

// Keeps the caller's spelling. The tree ignores case, but recorded calls and fault texts are
// compared exactly.
std::string where(RegistryRoot root, std::string_view path) {
    return std::string(root_name(root)) + "\\" + std::string(path);
}

// "HKCU\a\b" -> root and "a\b".
std::pair<RegistryRoot, std::string_view> split_root(std::string_view path) {
    // With no backslash the whole text is the head and the rest is empty, so "HKLM" alone names
    // the machine's root. The returned view points into `path`, which has to outlive it.
    const auto slash = path.find('\\');
    const std::string head = ascii_lower(path.substr(0, slash));
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (head == "hklm") return {RegistryRoot::LocalMachine, rest};
    if (head == "hkcr") return {RegistryRoot::ClassesRoot, rest};
    return {RegistryRoot::CurrentUser, rest};
}

}  // namespace

// An open key. It remembers the root and path it was asked for, which go into the recorded text,
// and the hive and path they resolved to, which serve the lookups. The hive is settled at opening:
// a user's key made later at the same path does not redirect it. It refers to the registry and
// must not outlive it.
class FakeKey final : public RegistryKey {
public:
    FakeKey(FakeRegistry& registry, RegistryRoot root, std::string path, RegistryRoot hive, std::string hive_path,
            bool writable)
        : registry_(registry),
          root_(root),
          path_(std::move(path)),
          hive_(hive),
          hive_path_(std::move(hive_path)),
          writable_(writable) {}

    RegistryResult<void> set_value(std::string_view name, const RegistryValue& value) override {
        std::lock_guard lock(registry_.mutex_);
        // Recorded before the write check, so a refused write still shows among the calls and a
        // planned fault wins over access denied.
        if (auto r = registry_.record("set " + where(root_, path_) + "|" + std::string(name)); !r) return r;
        if (!writable_) return std::unexpected(error_access_denied);
        // Looked up afresh because delete_tree frees nodes and a kept pointer would dangle. If the
        // path is created again, the old key works again.
        auto* node = registry_.find(hive_, hive_path_);
        if (!node) return std::unexpected(error_key_deleted);
        node->values[ascii_lower(name)] = value;
        return {};
    }

    RegistryResult<RegistryValue> query_value(std::string_view name) override {
        std::lock_guard lock(registry_.mutex_);
        if (auto r = registry_.record("query " + where(root_, path_) + "|" + std::string(name)); !r)
            return std::unexpected(r.error());
        auto* node = registry_.find(hive_, hive_path_);
        if (!node) return std::unexpected(error_key_deleted);
        auto it = node->values.find(ascii_lower(name));
        // A missing value and a vanished key give different errors, so callers can tell them
        // apart.
        if (it == node->values.end()) return std::unexpected(error_file_not_found);
        return it->second;
    }

private:
    FakeRegistry& registry_;
    RegistryRoot root_;
    std::string path_;
    RegistryRoot hive_;  // where the key really is (a classes-view key lives in one of the hives)
    std::string hive_path_;
    bool writable_;
};

FakeRegistry::FakeRegistry() : user_(std::make_unique<Node>()), machine_(std::make_unique<Node>()) {
    messages_ = {
        {error_file_not_found, "The system cannot find the file specified."},
        {error_access_denied, "Access is denied."},
        {error_invalid_data, "The data is invalid."},
        {error_no_unicode_translation,
         "No mapping for the Unicode character exists in the target multi-byte code page."},
    };
}

// Defined here because Node is complete only in this file, and destroying the unique_ptr members
// needs the complete type.
FakeRegistry::~FakeRegistry() = default;

RegistryResult<void> FakeRegistry::record(std::string call) {
    // The fault is looked up before the text is moved into the log, as the move may leave it
    // empty. The iterator stays good because faults_ does not change in between. A call that fails
    // is logged too.
    const auto fault = faults_.find(call);
    calls_.push_back(std::move(call));
    if (fault != faults_.end()) return std::unexpected(fault->second);
    return {};
}

// Returns null when any part of the path is missing. The pointer holds only while the mutex does.
FakeRegistry::Node* FakeRegistry::find(RegistryRoot root, std::string_view path) {
    auto walk = [](Node* node, const std::vector<std::string>& parts) -> Node* {
        for (const auto& part : parts) {
            if (!node) return nullptr;
            auto it = node->children.find(part);
            node = it == node->children.end() ? nullptr : it->second.get();
        }
        return node;
    };
    if (root != RegistryRoot::ClassesRoot)
        return walk(root == RegistryRoot::CurrentUser ? user_.get() : machine_.get(), segments(path));
    auto parts = segments(path);
    // The merged view is Software\Classes of each hive: "foo" under HKCR becomes software,
    // classes, foo. The user's hive is tried first with the full path, then the machine's.
    parts.insert(parts.begin(), {"software", "classes"});
    if (auto* node = walk(user_.get(), parts)) return node;
    return walk(machine_.get(), parts);
}

// Walks the path and adds what is missing, leaving existing nodes and their values alone, so the
// result is never null.
FakeRegistry::Node* FakeRegistry::make(RegistryRoot root, std::string_view path) {
    Node* node = root == RegistryRoot::LocalMachine ? machine_.get() : user_.get();
    auto parts = segments(path);
    if (root == RegistryRoot::ClassesRoot) {
        // New classes keys through the merged view go to the machine's classes unless the user's exist.
        parts.insert(parts.begin(), {"software", "classes"});
        // The full path is tested, not its parent: with only "foo" in the user's classes, making
        // "foo\shell" goes to the machine's hive.
        if (!find(RegistryRoot::CurrentUser, "Software\\Classes\\" + std::string(path))) node = machine_.get();
    }
    for (const auto& part : parts) {
        // operator[] adds an empty pointer for a new name; it is filled at once, as find would
        // otherwise reach a null child.
        auto& child = node->children[part];
        if (!child) child = std::make_unique<Node>();
        node = child.get();
    }
    return node;
}

// The hive and path a classes-view key resolves to.
static std::pair<RegistryRoot, std::string> resolve(FakeRegistry::Node* user_classes_key, RegistryRoot root,
                                                    std::string_view path) {
    if (root != RegistryRoot::ClassesRoot) return {root, std::string(path)};
    // Must choose the hive in the same order as find, or a key would point at another node than
    // the one found.
    return {user_classes_key ? RegistryRoot::CurrentUser : RegistryRoot::LocalMachine,
            "Software\\Classes\\" + std::string(path)};
}

RegistryResult<std::unique_ptr<RegistryKey>> FakeRegistry::create_key(RegistryRoot root, std::string_view path) {
    std::lock_guard lock(mutex_);
    if (auto r = record("create " + where(root, path)); !r) return std::unexpected(r.error());
    // Made before resolving. When the user has no such key, make puts it in the machine's hive and
    // the lookup below still finds none, so both agree.
    make(root, path);
    auto [hive, hive_path] =
        resolve(find(RegistryRoot::CurrentUser, "Software\\Classes\\" + std::string(path)), root, path);
    return std::make_unique<FakeKey>(*this, root, std::string(path), hive, hive_path, true);
}

RegistryResult<std::unique_ptr<RegistryKey>> FakeRegistry::open_key(RegistryRoot root, std::string_view path) {
    std::lock_guard lock(mutex_);
    if (auto r = record("open " + where(root, path)); !r) return std::unexpected(r.error());
    if (!find(root, path)) return std::unexpected(error_file_not_found);
    auto [hive, hive_path] =
        resolve(find(RegistryRoot::CurrentUser, "Software\\Classes\\" + std::string(path)), root, path);
    // Opened keys are read-only: set_value on them answers access denied. Those from create_key
    // can write.
    return std::make_unique<FakeKey>(*this, root, std::string(path), hive, hive_path, false);
}

RegistryResult<void> FakeRegistry::delete_tree(RegistryRoot root, std::string_view path) {
    std::lock_guard lock(mutex_);
    if (auto r = record("delete " + where(root, path)); !r) return r;
    // When both hives hold the classes key, only the user's goes, and the machine's shows through
    // afterwards.
    auto [hive, hive_path] =
        resolve(find(RegistryRoot::CurrentUser, "Software\\Classes\\" + std::string(path)), root, path);
    auto parts = segments(hive_path);
    // A hive's root has no parent to be erased from, so it is refused.
    if (parts.empty()) return std::unexpected(error_access_denied);
    const std::string last = parts.back();
    parts.pop_back();
    std::string parent_path;
    // The trailing backslash does no harm, since segments skips empty pieces.
    for (const auto& p : parts) parent_path += p + "\\";
    auto* parent = find(hive, parent_path);
    if (!parent || !parent->children.erase(last)) return std::unexpected(error_file_not_found);
    return {};
}

// Neither recorded nor open to planned faults. A code without an entry has no text.
std::optional<std::string> FakeRegistry::error_message(SystemErrorCode code) {
    std::lock_guard lock(mutex_);
    auto it = messages_.find(code);
    return it == messages_.end() ? std::nullopt : it->second;
}

// Can fail in two ways: by a fault planned for "exe", or by an error stored through
// set_executable_path.
RegistryResult<std::string> FakeRegistry::executable_path() {
    std::lock_guard lock(mutex_);
    if (auto r = record("exe"); !r) return std::unexpected(r.error());
    return executable_;
}

void FakeRegistry::put(std::string_view path, std::string_view name, RegistryValue value) {
    std::lock_guard lock(mutex_);
    auto [root, rest] = split_root(path);
    // An HKCR path follows make's rule, so the value lands in the machine's hive unless the user
    // already has that key.
    make(root, rest)->values[ascii_lower(name)] = std::move(value);
}

std::optional<RegistryValue> FakeRegistry::value(std::string_view path, std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto [root, rest] = split_root(path);
    // find is not const because it hands out a mutable node; nothing is changed here.
    auto* node = const_cast<FakeRegistry*>(this)->find(root, rest);
    if (!node) return std::nullopt;
    auto it = node->values.find(ascii_lower(name));
    return it == node->values.end() ? std::nullopt : std::optional(it->second);
}

bool FakeRegistry::has_key(std::string_view path) const {
    std::lock_guard lock(mutex_);
    auto [root, rest] = split_root(path);
    return const_cast<FakeRegistry*>(this)->find(root, rest) != nullptr;
}

std::map<std::string, RegistryValue> FakeRegistry::values_below(std::string_view path) const {
    std::lock_guard lock(mutex_);
    auto [root, rest] = split_root(path);
    std::map<std::string, RegistryValue> out;
    // The lambda gets itself as `self` to recurse. From "HKCU\Software", value X of Foo\Bar is
    // listed as "foo\bar|x" and a value of Software itself as "|x". Keys without values leave no
    // trace.
    auto visit = [&](auto& self, const Node& node, const std::string& at) -> void {
        for (const auto& [name, value] : node.values) out[at + "|" + name] = value;
        for (const auto& [name, child] : node.children) self(self, *child, at.empty() ? name : at + "\\" + name);
    };
    if (auto* node = const_cast<FakeRegistry*>(this)->find(root, rest)) visit(visit, *node, "");
    return out;
}

std::vector<std::string> FakeRegistry::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Planned faults stay in force.
void FakeRegistry::clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

// `call` has to match the recorded text exactly, case included. A second code for the same text
// replaces the first.
void FakeRegistry::fail(std::string call, SystemErrorCode code) {
    std::lock_guard lock(mutex_);
    faults_[std::move(call)] = code;
}

void FakeRegistry::set_executable_path(RegistryResult<std::string> path) {
    std::lock_guard lock(mutex_);
    executable_ = std::move(path);
}

// Passing no text removes the entry, so error_message then answers none for that code.
void FakeRegistry::set_message(SystemErrorCode code, std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    if (text) messages_[code] = std::move(*text);
    else messages_.erase(code);
}

}  // namespace kelvaro::platform::testing
