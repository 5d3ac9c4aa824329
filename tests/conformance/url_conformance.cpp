// Checks the URL parser against web-platform-tests data files.
//
//   url_conformance [FILE]
//
// FILE is a list in the urltestdata format (objects with input, base and either failure or the
// expected getters) or in the toascii format (objects with input and output, the expected ASCII
// host or null). Without FILE both files in tests/data/wpt-url are checked. Failing cases are
// printed; the last line is "N passed, M failed". Exit status 0 only when nothing failed.
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/url/url.hpp"

namespace {

namespace url = kelvaro::support::url;
using nlohmann::json;

// One tally is passed through all files, so the totals and the exit status cover the whole run.
struct Tally {
    int passed = 0;
    int failed = 0;
};

// Writes control bytes as escapes, so that a tab or line feed in a test input stays visible and
// keeps the report to its lines: a line feed becomes \x0A. Bytes from 0x80 up pass unchanged,
// which leaves UTF-8 text readable.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

// Counts a case once, however many problems it has: an empty list is a pass, anything else one
// failure with its problems listed beneath.
void report(Tally& tally, const std::string& label, const std::vector<std::string>& problems) {
    if (problems.empty()) {
        ++tally.passed;
        return;
    }
    ++tally.failed;
    std::cout << "FAIL " << label << "\n";
    for (const auto& problem : problems) std::cout << "     " << problem << "\n";
}

// A null base means the input has to parse by itself. Otherwise the base is parsed first and its
// error, if any, becomes the result of the case.
std::expected<url::Url, url::UrlError> parse_with_base(const std::string& input, const json& base) {
    if (base.is_null()) return url::parse(input);
    const auto parsed_base = url::parse(base.get<std::string>());
    if (!parsed_base) return parsed_base;  // an unparsable base fails the whole case
    return url::parse(input, &*parsed_base);
}

// Checks one urltestdata entry: either parsing must fail, or every getter the entry names must
// give the expected text. Each path ends in exactly one report, so the case is counted once.
void check_url_case(const json& entry, Tally& tally) {
    const std::string input = entry.at("input").get<std::string>();
    // An entry without "base" is treated like one whose base is null.
    const json base = entry.value("base", json(nullptr));
    const std::string label =
        "<" + printable(input) + ">" + (base.is_null() ? "" : " against <" + printable(base.get<std::string>()) + ">");
    const auto result = parse_with_base(input, base);
    std::vector<std::string> problems;
    // When failure is expected, the getters are not looked at; the only possible problem is that
    // parsing succeeded.
    if (entry.value("failure", false)) {
        if (result) problems.push_back("expected failure, got <" + printable(result->href()) + ">");
        report(tally, label, problems);
        return;
    }
    if (!result) {
        problems.push_back("failed: " + std::string(url::message(result.error())));
        report(tally, label, problems);
        return;
    }
    // Pairs each key of the data file with the getter it describes. The lambdas bring getters that
    // return views and getters that return strings to one type.
    const std::pair<const char*, std::function<std::string(const url::Url&)>> getters[] = {
        {"href", [](const url::Url& u) { return u.href(); }},
        {"origin", [](const url::Url& u) { return u.origin(); }},
        {"protocol", [](const url::Url& u) { return u.protocol(); }},
        {"username", [](const url::Url& u) { return std::string(u.username()); }},
        {"password", [](const url::Url& u) { return std::string(u.password()); }},
        {"host", [](const url::Url& u) { return u.host(); }},
        {"hostname", [](const url::Url& u) { return std::string(u.hostname()); }},
        {"port", [](const url::Url& u) { return u.port(); }},
        {"pathname", [](const url::Url& u) { return std::string(u.pathname()); }},
        {"search", [](const url::Url& u) { return u.search(); }},
        {"hash", [](const url::Url& u) { return u.hash(); }},
    };
    for (const auto& [name, get] : getters) {
        // A key the entry leaves out is not checked, so an entry without "origin" still passes on
        // the others.
        if (!entry.contains(name)) continue;
        const std::string expected = entry.at(name).get<std::string>();
        const std::string actual = get(*result);
        if (actual != expected) {
            problems.push_back(std::string(name) + ": expected <" + printable(expected) + ">, got <" +
                               printable(actual) + ">");
        }
    }
    report(tally, label, problems);
}

// The host of "https://" + input + "/x" must be the expected output, or parsing must fail.
void check_host_case(const json& entry, Tally& tally) {
    const std::string input = entry.at("input").get<std::string>();
    // The path after the input shows whether the input stayed within the host: "a/b" would give
    // the host "a" and the path "/b/x", which the comparison of pathname below rejects.
    const auto result = url::parse("https://" + input + "/x");
    std::vector<std::string> problems;
    if (entry.at("output").is_null()) {
        if (result) problems.push_back("expected failure, got host <" + printable(result->host()) + ">");
    } else if (!result) {
        problems.push_back("failed: " + std::string(url::message(result.error())));
    } else {
        const std::string expected = entry.at("output").get<std::string>();
        // No port is expected, so host and hostname must agree, and href must be put together from
        // the same parts.
        if (result->host() != expected || result->hostname() != expected || result->pathname() != "/x" ||
            result->href() != "https://" + expected + "/x") {
            problems.push_back("expected <" + printable(expected) + ">, got <" + printable(result->href()) + ">");
        }
    }
    report(tally, "host <" + printable(input) + ">", problems);
}

// Returns false only when the file cannot be read as a list; failed cases go to the tally instead.
bool check_file(const std::string& path, Tally& tally) {
    std::ifstream stream(path);
    if (!stream) {
        std::cerr << "cannot read " << path << "\n";
        return false;
    }
    // With exceptions turned off, broken JSON gives a discarded value, which is not an array, so
    // the next test catches syntax errors as well as a wrong top-level type.
    const json data = json::parse(stream, nullptr, false);
    if (!data.is_array()) {
        std::cerr << path << " is not a JSON array\n";
        return false;
    }
    for (const json& entry : data) {
        if (!entry.is_object()) continue;  // comments
        // The format is chosen entry by entry: "output" appears only in the toascii one. A file
        // may therefore mix both.
        if (entry.contains("output")) {
            check_host_case(entry, tally);
        } else {
            check_url_case(entry, tally);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    if (argc > 1) {
        files.assign(argv + 1, argv + argc);
    } else {
        files = {KELVARO_TEST_DATA "/wpt-url/urltestdata.json", KELVARO_TEST_DATA "/wpt-url/toascii.json"};
    }
    Tally tally;
    bool readable = true;
    try {
        // check_file stands on the left of && so that the remaining files are still checked after
        // an unreadable one.
        for (const auto& file : files) readable = check_file(file, tally) && readable;
    } catch (const std::exception& e) {  // a case of a shape the reader does not expect
        // Ends the run at the first such case, before the totals are printed.
        std::cerr << "url_conformance: " << e.what() << "\n";
        return 1;
    }
    std::cout << tally.passed << " passed, " << tally.failed << " failed\n";
    // An unreadable file fails the run even when every case that was checked passed.
    return readable && tally.failed == 0 ? 0 : 1;
}
