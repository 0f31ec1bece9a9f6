// ShowThemePreview with the real runtime's event pump and a recorder in
// place of the picture box, against a preview host that refuses every
// connection (loopback port 1): what the carried pictures give offline.

#include "preview/theme_preview.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32_runtime.h"
#include "preview/carried_pictures.h"

namespace quorvel {
namespace {

const char* const kPictureNames[] = {"jddtb2.jpg", "zdjjui.png", "hkui52.jpg",
                                     "mnui.png",   "zs2ui.jpg",  "zqui.jpg"};
const std::string kRefusingHost = "http://127.0.0.1:1/themes/";

std::string RepositoryPicture(const std::string& name) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/preview/pictures/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class PictureRecorder : public Win32Runtime {
public:
    void WriteProperty(Control control, Property property, const PropertyValue& value) override {
        if (control == Control::PictureBox1 && property == Property::Picture) {
            pictures.push_back(std::get<std::string>(value));
        }
    }
    std::vector<std::string> pictures;
};

class ThemePreviewOffline : public ::testing::Test {
protected:
    void SetUp() override { SetRuntime(&recorder); }
    void TearDown() override { SetRuntime(nullptr); }
    PictureRecorder recorder;
};

TEST(CarriedPicture, TheProgramCarriesTheRepositorysPictures) {
    ASSERT_EQ(CarriedPictureNames().size(), std::size(kPictureNames));
    for (const char* name : kPictureNames) {
        const std::string file = RepositoryPicture(name);
        ASSERT_FALSE(file.empty()) << name;
        EXPECT_EQ(CarriedPicture(name), file) << name;
    }
    EXPECT_EQ(CarriedPicture("none.jpg"), "");
    EXPECT_EQ(CarriedPicture(""), "");
}

TEST_F(ThemePreviewOffline, EveryThemeShowsItsCarriedPictureAtOnceAndKeepsIt) {
    for (const char* name : kPictureNames) {
        SCOPED_TRACE(name);
        recorder.pictures.clear();
        ShowThemePreview(kRefusingHost + name);
        ShowThemePreview(kRefusingHost + name);
        // One write per call, at once; the failed downloads write nothing.
        ASSERT_EQ(recorder.pictures.size(), 2u);
        const std::string& shown = recorder.pictures[0];
        if (std::string(name).find(".jpg") != std::string::npos) {
            EXPECT_EQ(shown, RepositoryPicture(name));  // the box shows JPEG as it is
        } else {
            EXPECT_EQ(shown.rfind("GIF8", 0), 0u);      // PNG as the GIF made of it
        }
        EXPECT_EQ(recorder.pictures[1], shown);
    }
}

TEST_F(ThemePreviewOffline, AThemeWithoutAPictureEmptiesTheBox) {
    ShowThemePreview(kRefusingHost + "jddtb2.jpg");
    ShowThemePreview(kRefusingHost + "unknown.jpg");
    ASSERT_EQ(recorder.pictures.size(), 2u);
    EXPECT_EQ(recorder.pictures[1], "");
}

}  // namespace
}  // namespace quorvel
