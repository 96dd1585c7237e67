/*
 * Checks that screenshots have the right size and pixels, and that they are written only under
 * plain, unused names in the data directory. CaptureFrame takes the picture from the installed
 * FrameSource, or a blank one the size of the screen, and enlarges it by a whole factor.
 * CaptureScreenshot saves such a picture as a PNG, which the tests load back through the engine's
 * own sprite loader.
 */
#include "platform/screen_capture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/image.h"
#include "support/world_fixture.h"

namespace {

using engine::ScreenCapture;

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// A file that cannot be loaded gives a 0 x 0 result, so the size checks in the tests fail before
// any pixel is read.
Decoded ReadPng(const std::filesystem::path& file) {
  Decoded d;
  engine::SpriteRef s = engine::LoadSpriteFile(file);
  if (!s) return {};
  d.width = s->width;
  d.height = s->height;
  d.rgba = s->pixels;
  return d;
}

class FixedFrame : public engine::FrameSource {
 public:
  engine::FrameImage frame;
  engine::FrameImage CurrentFrame() override { return frame; }
};

class ScreenCaptureTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Small and unusual on purpose: 64 x 36 makes a blank fallback easy to tell from a host frame.
    device->SetScreenSize(64, 36);
  }
  std::filesystem::path Data() { return device->persistentDataPath(); }
};

TEST_F(ScreenCaptureTest, HeadlessCaptureIsABlankValidPngAtTheMultipleOfTheScreen) {
  ASSERT_TRUE(ScreenCapture::CaptureScreenshot("0.png", 2));
  auto png = ReadPng(Data() / "0.png");
  ASSERT_EQ(png.width, 128);
  ASSERT_EQ(png.height, 72);
  // Four bytes per pixel: red must be 0 and alpha 255, so blank means opaque, not transparent.
  for (size_t i = 0; i < png.rgba.size(); i += 4) {
    ASSERT_EQ(png.rgba[i], 0);
    ASSERT_EQ(png.rgba[i + 3], 255);
  }
  // Nothing but the picture is left in the directory.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(Data())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(ScreenCaptureTest, HostFrameIsEnlargedPixelForPixel) {
  auto source = std::make_shared<FixedFrame>();
  // 2 x 1: red, green.
  source->frame = {2, 1, {255, 0, 0, 255, 0, 255, 0, 255}};
  ScreenCapture::SetFrameSource(*world, source);
  ASSERT_TRUE(ScreenCapture::CaptureScreenshot("shot.png", 2));
  auto png = ReadPng(Data() / "shot.png");
  ASSERT_EQ(png.width, 4);
  ASSERT_EQ(png.height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      // Rows are 4 pixels wide with 4 bytes each, so x = 2, y = 1 starts at byte (1 * 4 + 2) * 4 =
      // 24. Columns 0 and 1 come from the red pixel, 2 and 3 from the green.
      const uint8_t* p = &png.rgba[(y * 4 + x) * 4];
      EXPECT_EQ(p[0], x < 2 ? 255 : 0) << x << "," << y;
      EXPECT_EQ(p[1], x < 2 ? 0 : 255) << x << "," << y;
    }
  // A frame whose pixels do not match its size is not trusted: the blank frame is used.
  source->frame = {5, 5, {1, 2, 3}};
  // 5 x 5 pixels would need 100 bytes and only 3 are given, so the size falls back to the
  // screen's.
  auto frame = ScreenCapture::CaptureFrame(1);
  EXPECT_EQ(frame.width, 64);
  EXPECT_EQ(frame.height, 36);
}

TEST_F(ScreenCaptureTest, ScaleFactorIsClampedToASaneRange) {
  // 0 and -3 are raised to 1, and 100 is lowered to kMaxSuperSize.
  struct Case {
    int asked, width;
  } cases[] = {{0, 64}, {-3, 64}, {1, 64}, {3, 192}, {100, 64 * ScreenCapture::kMaxSuperSize}};
  for (auto c : cases) EXPECT_EQ(ScreenCapture::CaptureFrame(c.asked).width, c.width) << c.asked;
}

TEST_F(ScreenCaptureTest, NamesThatCouldLeaveTheDataDirectoryAreRefused) {
  // A backslash is refused as well, although it is an ordinary file name character on Linux.
  const char* names[] = {"",          ".",          "..",       "../escape.png",
                         "sub/x.png", "/tmp/x.png", "a\\b.png", "line\nbreak.png"};
  for (auto* name : names) {
    log.clear();
    EXPECT_FALSE(ScreenCapture::CaptureScreenshot(name, 1)) << name;
    ASSERT_EQ(log.size(), 1u) << name;
    EXPECT_EQ(log[0].text.rfind("Screenshot refused: ", 0), 0u) << name;
  }
  // This is where "../escape.png" would have landed if it had been joined to the data directory
  // unchecked.
  EXPECT_FALSE(std::filesystem::exists(Data().parent_path() / "escape.png"));
  EXPECT_TRUE(std::filesystem::is_empty(Data()));
}

TEST_F(ScreenCaptureTest, AnExistingFileIsNeverReplaced) {
  ASSERT_TRUE(ScreenCapture::CaptureScreenshot("same.png", 1));
  log.clear();
  EXPECT_FALSE(ScreenCapture::CaptureScreenshot("same.png", 2));
  // The second capture would be 128 wide, so 64 shows that the first picture is still there.
  EXPECT_EQ(ReadPng(Data() / "same.png").width, 64);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Screenshot not written: " + (Data() / "same.png").string() +
                             " (a file of that name exists)");
  // Nothing is left beside it either.
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(Data())) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
