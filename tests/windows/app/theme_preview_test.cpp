// ShowThemePreview with the real event pump and a recorder in
// place of the picture box, against a preview host that refuses every
// connection (loopback port 1): what the carried pictures give offline.

#include "app/theme_handlers.h"
#include "preview/theme_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window_view.h"
#include "app/carried_pictures.h"
#include "test_support.h"

namespace quorvel {
namespace {

const char* const kPictureNames[] = {"jddtb2.jpg", "zdjjui.png", "hkui52.jpg",
                                     "mnui.png",   "zs2ui.jpg",  "zqui.jpg"};
const std::string kRefusingHost = "http://127.0.0.1:1/themes/";

std::string RepositoryPicture(const std::string& name) {
    return testing::ReadSourceFile("preview/pictures/" + name);
}

bool IsJpegName(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".jpg"; }

class PictureRecorder : public WindowView {
public:
    void ShowPicture(std::string bytes) override { pictures.push_back(std::move(bytes)); }
    std::vector<std::string> pictures;
};

class ThemePreviewOffline : public ::testing::Test {
protected:
    void SetUp() override { SetWindowView(&recorder); }
    void TearDown() override { SetWindowView(nullptr); }
    PictureRecorder recorder;
};

// The JPEG pictures are carried as they are. Of a PNG picture, which the box
// cannot show, the program carries the GIF in preview/carried; that file
// must show exactly what PreviewGif makes of the PNG now, so a PNG changed
// without running tools/make-carried-gifs fails here. Pixels are compared,
// not bytes: GIF encoders of different GDI+ builds write the same pixels in
// different bytes.
TEST(CarriedPicture, TheProgramCarriesTheRepositorysPicturesInAFormTheBoxShows) {
    ASSERT_EQ(CarriedPictureNames().size(), std::size(kPictureNames));
    for (const std::string name : kPictureNames) {
        SCOPED_TRACE(name);
        const std::string file = RepositoryPicture(name);
        ASSERT_FALSE(file.empty());
        if (IsJpegName(name)) {
            EXPECT_EQ(CarriedPicture(name), file);
            continue;
        }
        const std::string gifFile = "preview/carried/" + name.substr(0, name.size() - 4) + ".gif";
        EXPECT_EQ(CarriedPicture(name), testing::ReadSourceFile(gifFile)) << gifFile;
        const testing::DecodedPicture carried = testing::DecodePicture(CarriedPicture(name));
        const testing::DecodedPicture made = testing::DecodePicture(PreviewGif(file));
        ASSERT_TRUE(carried.ok && made.ok);
        EXPECT_EQ(CarriedPicture(name).substr(0, 4), "GIF8");
        EXPECT_EQ(carried.width, made.width);
        EXPECT_EQ(carried.height, made.height);
        EXPECT_TRUE(carried.pixels == made.pixels) << gifFile << " is not what PreviewGif makes of "
                                                   << name << " now: run tools/make-carried-gifs";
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
        EXPECT_EQ(shown, CarriedPicture(name));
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
