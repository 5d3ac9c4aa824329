/*
 * Checks how a JSON window entry becomes a typed one. Each test hands a parsed value and a title
 * to the reader, then looks at the fields or at the error text. The title passed in is used when
 * the entry names none.
 */
#include <gtest/gtest.h>

#include "manifest/window_entry.hpp"

using kelvaro::manifest::read_window_entry;
using nlohmann::json;

namespace {

TEST(WindowEntry, DefaultsForAnEmptyEntry) {
    auto e = read_window_entry(json::object(), "T");
    ASSERT_TRUE(e) << e.error();
    EXPECT_EQ(e->label, "main");
    EXPECT_EQ(e->url, "index.html");
    EXPECT_EQ(e->width, 800);
    EXPECT_EQ(e->height, 600);
    EXPECT_FALSE(e->center);
    EXPECT_EQ(e->title, "T");
    EXPECT_TRUE(e->create && e->visible && e->resizable);
    EXPECT_FALSE(e->min_width || e->min_height);
    EXPECT_EQ(e->title_bar_style, "Visible");
}

// Both texts describe the same entry and must give the same fields. The identifier has 16
// elements, so index 15 is the last, and 255 is the largest value a byte can hold.
TEST(WindowEntry, CamelAndHyphenatedKeysAreTheSame) {
    for (
        const char* text :
        {R"({"minWidth": 10, "alwaysOnTop": true, "zoomHotkeysEnabled": true, "dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255]})",
         R"({"min-width": 10, "always-on-top": true, "zoom-hotkeys-enabled": true, "data-store-identifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255]})"}) {
        auto e = read_window_entry(json::parse(text), "");
        ASSERT_TRUE(e) << e.error();
        EXPECT_EQ(e->min_width, 10);
        EXPECT_TRUE(e->always_on_top);
        EXPECT_TRUE(e->zoom_hotkeys_enabled);
        EXPECT_EQ((*e->data_store_identifier)[15], 255);
    }
}

TEST(WindowEntry, UnknownKeysAreIgnored) {
    auto e = read_window_entry(json::parse(R"({"label": "x", "somethingElse": [1, 2]})"), "");
    ASSERT_TRUE(e) << e.error();
    EXPECT_EQ(e->label, "x");
}

TEST(WindowEntry, BadInputIsAClearError) {
    struct Case {
        const char* json;
        const char* message_part;
    };
    // To the JSON parser minWidth and min-width are two different keys, so both reach the reader,
    // which has to notice that they mean the same. The value 256 is one more than a byte holds.
    for (const auto& c : std::initializer_list<Case>{
             {R"([])", "expected a window entry object"},
             {R"({"width": "wide"})", "`width`"},
             {R"({"center": 1})", "expected a boolean"},
             {R"({"minWidth": 1, "min-width": 2})", "duplicate window key `minWidth`"},
             {R"({"theme": "Blue"})", "`theme`"},
             {R"({"dataStoreIdentifier": [1, 2]})", "invalid length 2"},
             {R"({"dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,256]})", "expected a byte"},
         }) {
        auto e = read_window_entry(json::parse(c.json), "");
        ASSERT_FALSE(e) << c.json;
        // Only a telling part is looked for, so the rest of the wording may change.
        EXPECT_NE(e.error().find(c.message_part), std::string::npos) << c.json << " -> " << e.error();
    }
}

// A null counts as an absent key here and not as a value of the wrong type.
TEST(WindowEntry, NullClearsOptionalKeys) {
    auto e = read_window_entry(json::parse(R"({"maxWidth": null, "userAgent": null})"), "");
    ASSERT_TRUE(e) << e.error();
    EXPECT_FALSE(e->max_width || e->user_agent);
}

}  // namespace
