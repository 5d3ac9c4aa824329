// The image group: RGBA images held in the resource table.
#include "groups/image/image_group.hpp"
#include "bridge/bridge.hpp"
#include "shell/group_support.hpp"
#include "shell/image.hpp"
#include "support/json_number.hpp"
#include "support/json_reader.hpp"

namespace kelvaro::groups::image {

using namespace shell;

using bridge::Answer;
using bridge::Invocation;

namespace {

// The pixels stay raw JSON here, so their contents are first read by Image::from_json, which gets
// the width and height with them.
struct NewImage {
    nlohmann::json rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    static constexpr auto members =
        std::tuple{bridge::argument("rgba", &NewImage::rgba), bridge::argument("width", &NewImage::width),
                   bridge::argument("height", &NewImage::height)};
};

// An image named by its id.
struct ImageRid {
    // This only names an image; the handler still has to turn it into one with lookup, which can
    // fail.
    ResourceRef<Image> rid;
    static constexpr auto members = std::tuple{bridge::argument("rid", &ImageRid::rid)};
};

}  // namespace

bridge::Commands image_commands() {
    bridge::Commands g("image");
    g.sync<NewImage>("new", [](Invocation& c, NewImage& a) {
        auto image = Image::from_json(a.rgba, a.width, a.height, c.bridge.resources().pixels(c.webview));
        if (!image) return Answer::error(image.error());
        // Filed under the calling webview. The answer is the bare id, not an object, and "rgba"
        // and "size" take that id back as `rid`.
        auto rid = c.bridge.resources().add(c.webview, std::make_shared<Image>(std::move(*image)));
        if (!rid) return Answer::error(rid.error());
        return Answer::json(*rid);
    });
    g.sync<ImageRid>("rgba", [](Invocation& c, const ImageRid& a) {
        auto image = lookup(c, a.rid);
        // The error of lookup is already an Answer and goes back as it is, while the errors in
        // "new" are texts that Answer::error has to wrap.
        if (!image) return image.error();
        return Answer::json((*image)->rgba());
    });
    g.sync<ImageRid>("size", [](Invocation& c, const ImageRid& a) {
        auto image = lookup(c, a.rid);
        if (!image) return image.error();
        return Answer::json({{"width", (*image)->width()}, {"height", (*image)->height()}});
    });
    // Registered although it can only refuse, so the page is told the reason. It declares no
    // arguments because it reads none; "from_path" works the same way.
    g.sync("from_bytes", [](Invocation&) {
        return Answer::error(
            "making an image from bytes needs ICO or PNG decoding support, which this program is built without");
    });
    g.sync("from_path", [](Invocation&) {
        return Answer::error(
            "making an image from a path needs ICO or PNG decoding support, which this program is built without");
    });
    return g;
}

std::unique_ptr<shell::Group> image_group() {
    return shell::make_group("image", [](shell::GroupContext& context) -> std::expected<void, std::string> {
        context.add_commands(image_commands());
        return {};
    });
}

}  // namespace kelvaro::groups::image
