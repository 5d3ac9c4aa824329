#pragma once
// Command groups: named sets of commands the page may call, with typed readers of their arguments.
#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "bridge/delivery.hpp"
#include "bridge/invoke.hpp"
#include "bridge/permission_table.hpp"
#include "support/json_number.hpp"
#include "support/json_reader.hpp"

namespace kelvaro::bridge {

class Bridge;

// One call of a command: its context (never read from the payload) and its arguments.
// Lives for the duration of the command, on the thread that runs it. Command groups that need the
// application capture it themselves.
struct Invocation {
    Bridge& bridge;
    std::string window;   // label of the calling window
    std::string webview;  // label of the calling web view
    std::string command;  // short name, without the group
    OriginClass origin;   // of the calling document
    InvokeRequest request;

    // The payload member `key`: missing, a bytes payload, or the wrong type fail with the texts
    // the page receives. Numbers are read by support/json_number.hpp: an integer type takes a whole
    // number within its range, a double any finite number.
    template <typename T>
    std::expected<T, Answer> arg(std::string_view key) const;
    // Like arg(), but absent or null gives nothing.
    template <typename T>
    std::expected<std::optional<T>, Answer> optional_arg(std::string_view key) const;
    // A screen coordinate (support/json_number.hpp: finite, clamped, in whole pixels).
    std::expected<int, Answer> coordinate_arg(std::string_view key) const;
    // A channel argument ("__CHANNEL__:<id>") as a page channel of the calling web view.
    std::expected<std::shared_ptr<PageChannel>, Answer> channel_arg(std::string_view key) const;
    // The argument error for member `key` whose value a command's own reader refused with `detail`.
    Answer invalid(std::string_view key, std::string_view detail) const;

private:
    std::expected<const nlohmann::json*, Answer> member(std::string_view key, bool required) const;
    template <typename T>
    std::expected<T, Answer> convert(std::string_view key, const nlohmann::json& value) const;
};

// A command's arguments read in one call: a struct that lists its members once, in the order they
// are read, each with its payload name, so a command's body starts with every argument in hand:
//
//   struct NewImage {
//       nlohmann::json rgba;
//       std::uint32_t width = 0;
//       std::optional<std::string> label;
//       static constexpr auto members = std::tuple{argument("rgba", &NewImage::rgba),
//           argument("width", &NewImage::width), argument("label", &NewImage::label)};
//   };
//
// A member's type says how it is read and within which bounds (Invocation::arg): std::optional<T>
// is optional (absent or null gives nothing, anything else is read as a T), any other type is
// required; Coordinate and std::shared_ptr<PageChannel> are read as screen coordinates and page
// channels. A type of a command's own reads itself (JsonReadable, InvocationReadable below). The
// first member that fails gives the call's error, with the text the page receives. A member
// declared with a condition on the members before it (`argument(name, member, when)`) is read only
// when that holds, and otherwise keeps its default value.
//
// A value type with a reader of its own: `T::from_json` refuses a value with the detail text the
// argument error carries (Invocation::invalid), as for any other member type.
template <typename T>
concept JsonReadable = requires(const nlohmann::json& v) {
    { T::from_json(v) } -> std::same_as<std::expected<T, std::string>>;
};
// A type read with the call's context (its web view, the bridge): `T::read` answers the whole
// member, present or not, with the error the page receives.
template <typename T>
concept InvocationReadable = requires(const Invocation& c, std::string_view key) {
    { T::read(c, key) } -> std::same_as<std::expected<T, Answer>>;
};

struct Coordinate {
    int value = 0;
};

template <typename Args, typename T>
struct Argument {
    std::string_view name;
    T Args::*member;
    bool (*when)(const Args&) = nullptr;  // none: always read
};

template <typename Args, typename T>
constexpr Argument<Args, T> argument(std::string_view name, T Args::*member, bool (*when)(const Args&) = nullptr) {
    return {name, member, when};
}

namespace detail {

template <typename T>
struct ArgumentReader {
    static std::expected<T, Answer> read(const Invocation& c, std::string_view key) {
        if constexpr (InvocationReadable<T>) return T::read(c, key);
        else return c.arg<T>(key);
    }
};
// Types the payload's JSON alone does not give: Invocation::convert has no reader for them.
template <typename T>
concept ReadInContext =
    InvocationReadable<T> || std::same_as<T, Coordinate> || std::same_as<T, std::shared_ptr<PageChannel>>;

template <typename T>
struct ArgumentReader<std::optional<T>> {
    static std::expected<std::optional<T>, Answer> read(const Invocation& c, std::string_view key) {
        if constexpr (!ReadInContext<T>) {
            return c.optional_arg<T>(key);
        } else {
            auto present = c.optional_arg<nlohmann::json>(key);
            if (!present) return std::unexpected(present.error());
            if (!*present) return std::optional<T>{};
            auto v = ArgumentReader<T>::read(c, key);
            if (!v) return std::unexpected(v.error());
            return std::optional<T>(std::move(*v));
        }
    }
};
template <>
struct ArgumentReader<Coordinate> {
    static std::expected<Coordinate, Answer> read(const Invocation& c, std::string_view key) {
        auto v = c.coordinate_arg(key);
        if (!v) return std::unexpected(v.error());
        return Coordinate{*v};
    }
};
template <>
struct ArgumentReader<std::shared_ptr<PageChannel>> {
    static std::expected<std::shared_ptr<PageChannel>, Answer> read(const Invocation& c, std::string_view key) {
        return c.channel_arg(key);
    }
};

}  // namespace detail

// `Args`'s members read from the call's payload, in the order Args::members lists them.
template <typename Args>
std::expected<Args, Answer> read_arguments(const Invocation& c) {
    Args args{};
    std::optional<Answer> error;
    const auto read_one = [&](const auto& a) {
        if (a.when && !a.when(args)) return true;
        using T = std::remove_cvref_t<decltype(args.*(a.member))>;
        auto v = detail::ArgumentReader<T>::read(c, a.name);
        if (!v) {
            error = std::move(v.error());
            return false;
        }
        args.*(a.member) = std::move(*v);
        return true;
    };
    std::apply([&](const auto&... a) { (read_one(a) && ...); }, Args::members);
    if (error) return std::unexpected(std::move(*error));
    return args;
}

struct Command {
    bool async = false;  // runs on the worker pool and answers from there
    std::function<Answer(Invocation&)> run;
};

class Commands {
public:
    explicit Commands(std::string name) : name_(std::move(name)) {}
    Commands& sync(std::string command, std::function<Answer(Invocation&)> run);
    Commands& async(std::string command, std::function<Answer(Invocation&)> run);
    // A command whose arguments are read into `Args` (read_arguments) before `run(call, args)`.
    template <typename Args, typename Run>
    Commands& sync(std::string command, Run run) {
        return sync(std::move(command), with_arguments<Args>(std::move(run)));
    }
    template <typename Args, typename Run>
    Commands& async(std::string command, Run run) {
        return async(std::move(command), with_arguments<Args>(std::move(run)));
    }
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const Command* find(std::string_view command) const;

private:
    template <typename Args, typename Run>
    static std::function<Answer(Invocation&)> with_arguments(Run run) {
        return [run = std::move(run)](Invocation& c) -> Answer {
            auto args = read_arguments<Args>(c);
            if (!args) return std::move(args.error());
            return run(c, *args);
        };
    }

    std::string name_;
    std::map<std::string, Command, std::less<>> commands_;
};

template <typename T>
std::expected<T, Answer> Invocation::convert(std::string_view key, const nlohmann::json& v) const {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) return std::unexpected(invalid(key, support::type_mismatch(v, "a boolean")));
        return v.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return std::unexpected(invalid(key, support::type_mismatch(v, "a string")));
        return v.get<std::string>();
    } else if constexpr (std::is_same_v<T, double>) {
        auto d = support::read_finite(v);
        if (!d) return std::unexpected(invalid(key, d.error()));
        return *d;
    } else if constexpr (std::is_integral_v<T>) {
        auto n = support::read_integer<T>(v);
        if (!n) return std::unexpected(invalid(key, n.error()));
        return *n;
    } else if constexpr (JsonReadable<T>) {
        auto read = T::from_json(v);
        if (!read) return std::unexpected(invalid(key, read.error()));
        return std::move(*read);
    } else {
        static_assert(sizeof(T) == 0, "no reader for this argument type");
    }
}

template <typename T>
std::expected<T, Answer> Invocation::arg(std::string_view key) const {
    auto m = member(key, true);
    if (!m) return std::unexpected(m.error());
    return convert<T>(key, **m);
}

template <typename T>
std::expected<std::optional<T>, Answer> Invocation::optional_arg(std::string_view key) const {
    auto m = member(key, false);
    if (!m) return std::unexpected(m.error());
    if (!*m || (*m)->is_null()) return std::optional<T>{};
    auto v = convert<T>(key, **m);
    if (!v) return std::unexpected(v.error());
    return std::optional<T>(std::move(*v));
}

}  // namespace kelvaro::bridge
