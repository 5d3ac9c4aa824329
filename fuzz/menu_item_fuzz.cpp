// The description of a menu item, as a page hands it to the menu group's "new" (JSON text; "@I"
// stands for an image the page made first). Checks that a description the group takes is what
// the item then reports (its id, text, enabled state and check mark, its items), that it goes into
// a menu exactly when it may, and that nothing of it outlives its document.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/fixed_names.hpp"
#include "bridge_app.hpp"

namespace {

using namespace fuzzing;
using nlohmann::json;
namespace names = kelvaro::bridge::names;

struct Reply {
    bool ok = false;
    json value;  // the answer, or the error's text
};

// A call of the main window's page over the "ipc" scheme.
Reply call(BridgeApp& b, std::string_view command, std::string body) {
    platform::HttpRequest http;
    http.method = "POST";
    http.url = "ipc://localhost/plugin%3Amenu%7C" + std::string(command);
    if (command == "image") http.url = "ipc://localhost/plugin%3Aimage%7Cnew";
    http.headers = {{"Content-Type", "application/json"},
                    {std::string(names::invoke_key_header), b.app->invoke_key()},
                    {"Origin", b.app->manifest().page_url.origin()},
                    {std::string(names::callback_header), "1"},
                    {std::string(names::error_header), "2"}};
    http.body = std::move(body);
    int count = 0;
    platform::HttpResponse response;
    b.app->bridge().handle_scheme_request("main", std::move(http), [&](platform::HttpResponse r) {
        ++count;
        response = std::move(r);
    });
    require(b.settle([&] { return count > 0; }), "a call is answered", command);
    require(count == 1, "a call is answered once", command);
    if (response.status != 200) return {false, response.body};
    Reply reply;
    for (const auto& [name, value] : response.headers)
        if (name == names::response_header) reply.ok = value == "ok";
    reply.value = json::parse(response.body, nullptr, false);
    require(!reply.value.is_discarded(), "an answer is JSON", response.body);
    if (!reply.ok) require(reply.value.is_string(), "an error is a text", response.body);
    return reply;
}

std::string replaced(std::string_view text, std::string_view image) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == 'I') {
            out += image;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string with_rid(std::uint64_t rid, const std::string& members = {}) {
    return "{\"rid\":" + std::to_string(rid) + members + "}";
}

void check_item(BridgeApp& b, const json& given, const json& made) {
    require(made.is_object() && made.contains("rid") && made["rid"].is_number_unsigned() && made.contains("id") &&
                made["id"].is_string(),
            "a made item answers {rid, id}", made.dump());
    const auto rid = made["rid"].get<std::uint64_t>();
    const std::string kind = given.value("kind", "");
    if (given.contains("id") && given["id"].is_string() && !given["id"].get<std::string>().empty())
        require(made["id"] == given["id"], "the item's id as given", given.dump());
    const bool labelled = kind != "Menu";
    auto text = call(b, "text", with_rid(rid));
    require(text.ok == labelled, "only a menu has no text", given.dump());
    if (labelled && given.contains("text") && given["text"].is_string())
        require(text.value == given["text"], "the item's text as given", given.dump());
    auto enabled = call(b, "is_enabled", with_rid(rid));
    require(enabled.ok == labelled, "only a menu has no enabled state", given.dump());
    if (labelled) {
        const bool expected =
            given.contains("enabled") && given["enabled"].is_boolean() ? given["enabled"].get<bool>() : true;
        require(enabled.value == expected, "enabled as given", given.dump());
    }
    auto checked = call(b, "is_checked", with_rid(rid));
    require(checked.ok == (kind == "Check"), "only a check item has a check mark", given.dump());
    if (kind == "Check") {
        const bool expected =
            given.contains("checked") && given["checked"].is_boolean() ? given["checked"].get<bool>() : false;
        require(checked.value == expected, "checked as given", given.dump());
    }
    if (kind == "Menu" || kind == "Submenu") {
        auto items = call(b, "items", with_rid(rid));
        require(items.ok && items.value.is_array(), "a menu lists its items", given.dump());
        const std::size_t count = given.contains("items") && given["items"].is_array() ? given["items"].size() : 0;
        require(items.value.size() == count, "the items as given", given.dump());
    }
    auto holder = call(b, "new", "{\"kind\":\"Menu\",\"items\":[" + std::to_string(rid) + "]}");
    require(holder.ok == (kind != "Menu"), "an item goes into a menu, a menu into none", given.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BridgeApp& b = BridgeApp::instance();
    auto image = call(b, "image", R"({"rgba":[1,2,3,4],"width":1,"height":1})");
    require(image.ok && image.value.is_number_unsigned(), "the image is made", image.value.dump());
    const std::string text = replaced(std::string_view(reinterpret_cast<const char*>(data), size),
                                      std::to_string(image.value.get<std::uint64_t>()));
    auto made = call(b, "new", text);
    if (made.ok) {
        const json given = json::parse(text, nullptr, false);
        require(given.is_object(), "only an object describes an item", text);
        check_item(b, given, made.value);
    }
    b.app->bridge().document_ended("main");
    b.platform.drain();
    require(b.app->bridge().resources().size() == 0, "nothing outlives its document");
    b.webview->evaluated.clear();
    b.platform.log.clear();
    return 0;
}
