#pragma once
// An in-memory registry for unit tests that behaves as the Windows registry does where the
// scheme-registration code relies on it: two hives, the merged classes view (a key of the user's
// classes hides the machine's key of the same path), key and value names compared without regard
// to ASCII case, typed values kept as the bytes written, deleting a missing tree is an error.
// Failures are injected per operation; every call is recorded.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/scheme_registry.hpp"

namespace kelvaro::platform::testing {

class FakeRegistry final : public SchemeRegistry {
public:
    FakeRegistry();
    ~FakeRegistry() override;

    RegistryResult<std::unique_ptr<RegistryKey>> create_key(RegistryRoot root, std::string_view path) override;
    RegistryResult<std::unique_ptr<RegistryKey>> open_key(RegistryRoot root, std::string_view path) override;
    RegistryResult<void> delete_tree(RegistryRoot root, std::string_view path) override;
    std::optional<std::string> error_message(SystemErrorCode code) override;
    RegistryResult<std::string> executable_path() override;

    // Test side, any thread. Paths are written "HKCU\...", "HKLM\..." or "HKCR\...".
    // Writes a value directly (creating keys), without faults or records.
    void put(std::string_view path, std::string_view name, RegistryValue value);
    [[nodiscard]] std::optional<RegistryValue> value(std::string_view path, std::string_view name) const;
    [[nodiscard]] bool has_key(std::string_view path) const;
    // Every value below `path` (the key itself included), as "<subkey>|<name>" -> value, subkeys
    // relative to `path` and in lower case.
    [[nodiscard]] std::map<std::string, RegistryValue> values_below(std::string_view path) const;
    // The calls made through the interface, in order: "<op> <root>\<path>[|<value name>]" with op
    // one of create, open, delete, set, query, exe.
    [[nodiscard]] std::vector<std::string> calls() const;
    void clear_calls();
    // Makes the call recorded as `call` fail with `code` (every time).
    void fail(std::string call, SystemErrorCode code);
    void set_executable_path(RegistryResult<std::string> path);
    void set_message(SystemErrorCode code, std::optional<std::string> text);

    struct Node;

private:
    friend class FakeKey;
    RegistryResult<void> record(std::string call);         // mutex held
    Node* find(RegistryRoot root, std::string_view path);  // mutex held; HKCR resolved
    Node* make(RegistryRoot root, std::string_view path);  // mutex held

    mutable std::mutex mutex_;
    std::unique_ptr<Node> user_, machine_;
    std::vector<std::string> calls_;
    std::map<std::string, SystemErrorCode> faults_;
    std::map<SystemErrorCode, std::optional<std::string>> messages_;
    RegistryResult<std::string> executable_ = std::string(R"(C:\Program Files\Kelvaro\kelvaro.exe)");
};

}  // namespace kelvaro::platform::testing
