#include "platform/windows_rules/runtime_registration.hpp"

#include <array>
#include <vector>

namespace kelvaro::platform::windows_rules {
namespace {

#define KELVARO_CLIENTS "Software\\Microsoft\\EdgeUpdate\\Clients\\"
constexpr std::array registrations{
    RuntimeRegistration{"stable", true, KELVARO_CLIENTS "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
    RuntimeRegistration{"stable", false, KELVARO_CLIENTS "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
    RuntimeRegistration{"beta", true, KELVARO_CLIENTS "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    RuntimeRegistration{"beta", false, KELVARO_CLIENTS "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    RuntimeRegistration{"dev", true, KELVARO_CLIENTS "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    RuntimeRegistration{"dev", false, KELVARO_CLIENTS "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    RuntimeRegistration{"canary", true, KELVARO_CLIENTS "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
    RuntimeRegistration{"canary", false, KELVARO_CLIENTS "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
};
#undef KELVARO_CLIENTS

}  // namespace

std::span<const RuntimeRegistration> runtime_registrations() { return registrations; }

bool is_installed_version(std::string_view pv) {
    int parts = 0;
    bool nonzero = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(pv.find('.', start), pv.size());
        const std::string_view part = pv.substr(start, end - start);
        if (part.empty() || part.size() > 9) return false;
        for (const char c : part) {
            if (c < '0' || c > '9') return false;
            nonzero = nonzero || c != '0';
        }
        ++parts;
        if (end == pv.size()) break;
        start = end + 1;
    }
    return parts == 4 && nonzero;
}

std::optional<std::string> find_runtime_version(
    const std::function<std::optional<std::string>(const RuntimeRegistration&)>& read_pv) {
    for (const auto& registration : registrations)
        if (auto pv = read_pv(registration); pv && is_installed_version(*pv)) return pv;
    return std::nullopt;
}

std::string client_state_key(const RuntimeRegistration& registration) {
    std::string key(registration.key);
    const std::string_view clients = "\\Clients\\";
    if (const auto at = key.find(clients); at != std::string::npos) key.replace(at, clients.size(), "\\ClientState\\");
    return key;
}

std::optional<RuntimeClient> find_runtime_client(
    const std::function<std::optional<std::string>(const RuntimeRegistration&, std::string_view value)>& read_value,
    const std::function<bool(const std::string& path)>& exists, const RuntimeFolders& folders) {
    constexpr std::string_view library = "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
    for (const auto& registration : registrations) {
        auto pv = read_value(registration, "pv");
        if (!pv || !is_installed_version(*pv)) continue;
        std::vector<std::string> version_folders;
        if (auto named = read_value(registration, "EBWebView"); named && !named->empty()) {
            while (!named->empty() && (named->back() == '\\' || named->back() == '/')) named->pop_back();
            version_folders.push_back(*named);
        }
        const std::string& parent = registration.per_machine ? folders.program_files_x86 : folders.local_app_data;
        if (!parent.empty()) version_folders.push_back(parent + "\\Microsoft\\EdgeWebView\\Application\\" + *pv);
        for (const auto& folder : version_folders) {
            std::string path = folder;
            path += library;
            if (exists(path)) return RuntimeClient{*pv, path};
        }
    }
    return std::nullopt;
}

}  // namespace kelvaro::platform::windows_rules
