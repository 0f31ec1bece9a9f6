// The picture box through the real GDI+ (under Wine in the test run): it
// shows what the picture probe accepts of its kinds, and nothing else.

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/picture_box.h"
#include "preview/image_probe.h"
#include "test_support.h"

namespace quorvel {
namespace {

using testing::ReadSourceFile;

class PictureBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterPictureBoxClass(GetModuleHandleW(nullptr)));
        box = CreateWindowExW(0, kPictureBoxClass, L"", WS_POPUP, 0, 0, 288, 208, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override {
        if (box) DestroyWindow(box);
    }
    HWND box = nullptr;
};

TEST_F(PictureBoxTest, ShowsOnlyAcceptedPicturesOfItsKinds) {
    // Every file of the hostile corpus: a refused one, or a PNG or TIFF
    // (kinds the box does not show), leaves the box empty; an accepted GIF,
    // JPEG, BMP or icon is shown with every frame that GDI+ reads.
    std::istringstream manifest(ReadSourceFile("tests/data/hostile/MANIFEST"));
    std::string name, expected;
    int shown = 0;
    while (manifest >> name >> expected) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadSourceFile("tests/data/hostile/" + name);
        const ImageHeader header = ProbeImageHeader(bytes);
        const bool showable = header.problem == ImageProblem::kNone && header.kind != ImageKind::kPng &&
                              header.kind != ImageKind::kTiff;
        SetPictureBoxImage(box, bytes);
        const int frames = PictureBoxFrameCount(box);
        if (!showable) {
            EXPECT_EQ(frames, 0);
            EXPECT_EQ(PictureBoxImage(box), "");
        } else if (expected == "accepted") {
            EXPECT_GE(frames, 1);
            EXPECT_LE(static_cast<unsigned>(frames), header.frames);
            EXPECT_EQ(PictureBoxImage(box), bytes);
        }
        if (frames > 0) ++shown;
        UpdateWindow(box);  // paints the frame shown
    }
    EXPECT_GE(shown, 5);
}

TEST_F(PictureBoxTest, AnAnimatedGifKeepsEachFrame) {
    const std::string gif = ReadSourceFile("tests/data/hostile/gif-2-frames-at-budget.gif");
    SetPictureBoxImage(box, gif);
    EXPECT_EQ(PictureBoxFrameCount(box), 2);
    SetPictureBoxImage(box, "");
    EXPECT_EQ(PictureBoxFrameCount(box), 0);
}

}  // namespace
}  // namespace quorvel
