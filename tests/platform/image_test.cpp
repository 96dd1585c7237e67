#include "platform/image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/image_bytes.h"

namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(DecodeSprite, PngAndJpegBecomeRgbaSpritesOfTheWholeImage) {
  const std::string png = testsupport::MakePng(3, 2, 200, 10, 30);
  engine::SpriteRef s = engine::DecodeSprite(Bytes(png), "icon");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 3);
  EXPECT_EQ(s->height, 2);
  EXPECT_EQ(s->name, "icon");
  ASSERT_EQ(s->pixels.size(), 3u * 2u * 4u);
  EXPECT_EQ((std::vector<uint8_t>(s->pixels.begin(), s->pixels.begin() + 4)),
            (std::vector<uint8_t>{200, 10, 30, 255}));

  engine::SpriteRef j = engine::DecodeSprite(Bytes(testsupport::MakeJpeg(16, 8)));
  ASSERT_TRUE(j);
  EXPECT_EQ(j->width, 16);
  EXPECT_EQ(j->height, 8);
  EXPECT_EQ(j->pixels[3], 255);  // JPEG has no alpha: opaque
}

TEST(DecodeSprite, AnythingElseIsNoSprite) {
  const std::string png = testsupport::MakePng(4, 4);
  // A BMP stb could read, a truncated PNG, text, nothing, and a PNG claiming a huge size.
  std::string bmp = "BM" + std::string(60, '\0');
  std::string truncated = png.substr(0, png.size() / 2);
  std::string huge = png;
  huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00;  // width 65536 in IHDR
  for (const std::string& bad :
       {bmp, truncated, std::string("<html>not found</html>"), std::string(), huge})
    EXPECT_FALSE(engine::DecodeSprite(Bytes(bad))) << bad.size();
}

TEST(LoadSpriteFile, ReadsAFileAndMissingOrBrokenFilesAreNone) {
  auto dir = std::filesystem::temp_directory_path() / ("image_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "a.png", std::ios::binary) << testsupport::MakePng(5, 5);
  std::ofstream(dir / "b.png", std::ios::binary) << "garbage";
  engine::SpriteRef a = engine::LoadSpriteFile(dir / "a.png");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width, 5);
  EXPECT_FALSE(engine::LoadSpriteFile(dir / "b.png"));
  EXPECT_FALSE(engine::LoadSpriteFile(dir / "none.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace
