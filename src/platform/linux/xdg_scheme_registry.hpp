#pragma once
// URL-scheme handlers the freedesktop way, behind the registry-shaped scheme interface: the user's
// class keys of a scheme S ("Software\Classes\S" below CurrentUser) live in the desktop entry
// $XDG_DATA_HOME/applications/kelvaro-<s>.desktop (s: S in lower case):
//   (default)                     -> Comment
//   "URL Protocol"                -> MimeType=x-scheme-handler/<s>;
//   DefaultIcon (default)         -> X-Kelvaro-Default-Icon
//   shell\open\command (default)  -> Exec (the command's program quoted, then %u for "%1"), and the
//                                    entry becomes the default handler of x-scheme-handler/<s> in
//                                    $XDG_CONFIG_HOME/mimeapps.list
// The merged classes view (ClassesRoot) answers the open command of whatever desktop entry is the
// default handler of the scheme, its Exec line written as a quoted command with "%1". The machine's
// classes are not the program's to write here: LocalMachine keys never exist.
// Every member is safe from any thread; file updates are serialised within the process.
#include <mutex>

#include "platform/scheme_registry.hpp"

namespace kelvaro::platform::linux_backend {

class XdgSchemeRegistry final : public SchemeRegistry {
public:
    RegistryResult<std::unique_ptr<RegistryKey>> create_key(RegistryRoot root, std::string_view path) override;
    RegistryResult<std::unique_ptr<RegistryKey>> open_key(RegistryRoot root, std::string_view path) override;
    RegistryResult<void> delete_tree(RegistryRoot root, std::string_view path) override;
    std::optional<std::string> error_message(SystemErrorCode code) override;
    RegistryResult<std::string> executable_path() override;

    std::mutex& mutex() { return mutex_; }

private:
    std::mutex mutex_;
};

}  // namespace kelvaro::platform::linux_backend
