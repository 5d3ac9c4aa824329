/*
 * Looks up a call's arguments in its payload and keeps each group's table of commands. The typed
 * readers in the header go through member(), which settles presence and duplicates before a value
 * is converted. Failures come back as an Answer that names the command, so a reader's caller can
 * return it to the page unchanged.
 */
#include "bridge/commands.hpp"

#include "bridge/bridge.hpp"

namespace kelvaro::bridge {

// The pointer leads into request.body, so it holds only while this Invocation keeps that body
// unchanged. An absent optional key gives a null pointer, whereas a JSON null counts as found,
// even for a required key.
std::expected<const nlohmann::json*, Answer> Invocation::member(std::string_view key, bool required) const {
    if (std::holds_alternative<Bytes>(request.body))
        return std::unexpected(Answer::error("command " + command + " expected a value for key " + std::string(key) +
                                             " but the IPC call used a bytes payload"));
    const auto& payload = std::get<nlohmann::json>(request.body);
    const nlohmann::json* found = nullptr;
    if (payload.is_object()) {
        auto it = payload.find(key);
        if (it != payload.end()) found = &*it;
    }
    if (!found && required)
        return std::unexpected(Answer::error("command " + command + " missing required key " + std::string(key)));
    // The body named a member twice in this argument (or the argument itself twice).
    if (!request.duplicates.empty()) {
        // Duplicates are refused per argument: for key "options", a name repeated at the top level
        // as "options" or anywhere inside "/options" fails, while one inside "/other" fails only
        // when "other" is read.
        const std::string pointer = support::json_pointer_append("", key);
        for (const auto& d : request.duplicates)
            if ((d.object.empty() && d.name == key) || support::json_pointer_within(d.object, pointer))
                return std::unexpected(invalid(key, "duplicate field `" + d.name + "`"));
    }
    return found;
}

Answer Invocation::invalid(std::string_view key, std::string_view detail) const {
    return Answer::error("invalid args `" + std::string(key) + "` for command `" + command +
                         "`: " + std::string(detail));
}

std::expected<int, Answer> Invocation::coordinate_arg(std::string_view key) const {
    // Read as raw JSON, so the presence and duplicate checks still run before the coordinate
    // reader sees the value.
    auto value = arg<nlohmann::json>(key);
    if (!value) return std::unexpected(value.error());
    auto coordinate = support::read_screen_coordinate(*value);
    if (!coordinate) return std::unexpected(invalid(key, coordinate.error()));
    return *coordinate;
}

std::expected<std::shared_ptr<PageChannel>, Answer> Invocation::channel_arg(std::string_view key) const {
    auto text = arg<std::string>(key);
    if (!text) return std::unexpected(text.error());
    auto id = PageChannel::parse(*text);
    if (!id) return std::unexpected(invalid(key, id.error()));
    return bridge.page_channel(webview, *id);
}

Commands& Commands::sync(std::string command, std::function<Answer(Invocation&)> run) {
    // Registering a name again replaces the earlier command, including whether it is async.
    commands_.insert_or_assign(std::move(command), Command{false, std::move(run)});
    return *this;
}

Commands& Commands::async(std::string command, std::function<Answer(Invocation&)> run) {
    commands_.insert_or_assign(std::move(command), Command{true, std::move(run)});
    return *this;
}

// The pointer stays valid as more commands are added, since map nodes do not move.
const Command* Commands::find(std::string_view command) const {
    auto it = commands_.find(command);
    return it == commands_.end() ? nullptr : &it->second;
}

}  // namespace kelvaro::bridge
