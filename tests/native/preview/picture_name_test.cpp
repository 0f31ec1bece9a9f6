// Which carried picture a preview address names.

#include "preview/picture_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(PreviewPictureName, TheLastPathSegment) {
    const struct {
        std::string address;
        std::string name;
    } cases[] = {
        {"http://previews.quorvel.example/themes/jddtb2.jpg", "jddtb2.jpg"},
        {"http://127.0.0.1:8080/a/b/zqui.jpg", "zqui.jpg"},
        {"http://host/themes/mnui.png?v=2/x.png", "mnui.png"},  // a "/" in the query is not the path's
        {"http://host/themes/zs2ui.jpg#top", "zs2ui.jpg"},
        {"host/zdjjui.png", "zdjjui.png"},                      // no scheme
        {"http://host/themes/", ""},
        {"http://host", ""},                                    // the host is no picture name
        {"http://host?x=/a.png", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PreviewPictureName(c.address), c.name) << c.address;
}

}  // namespace
}  // namespace quorvel
