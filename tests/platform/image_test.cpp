#include "platform/image.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/image_bytes.h"
#include "support/temp_dir.h"

namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Rewrites the width and height a PNG's header claims, keeping its checksum right.
std::string PngClaiming(uint32_t w, uint32_t h) {
  std::string png = testsupport::MakePng(4, 4);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put(16, w);
  put(20, h);
  // CRC-32 of the chunk type and data (bytes 12 to 28), as PNG defines it.
  uint32_t crc = 0xffffffffu;
  for (size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<uint8_t>(png[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  put(29, crc ^ 0xffffffffu);
  return png;
}

// Rewrites the size in a baseline JPEG's frame header.
std::string JpegClaiming(uint16_t w, uint16_t h) {
  std::string jpeg = testsupport::MakeJpeg(8, 8);
  size_t sof = jpeg.find("\xff\xc0");
  if (sof == std::string::npos) return {};
  jpeg[sof + 5] = static_cast<char>(h >> 8), jpeg[sof + 6] = static_cast<char>(h & 0xff);
  jpeg[sof + 7] = static_cast<char>(w >> 8), jpeg[sof + 8] = static_cast<char>(w & 0xff);
  return jpeg;
}

// A whole, valid picture of w x h that costs little to make: a 1-bit grey PNG, a grey JPEG.
std::string OneBitPng(uint32_t w, uint32_t h) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = w;
  ihdr.height = h;
  ihdr.bit_depth = 1;
  ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
  spng_set_ihdr(ctx, &ihdr);
  const std::vector<uint8_t> rows(static_cast<size_t>((w + 7) / 8) * h, 0);
  std::string png;
  if (spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
    size_t length = 0;
    int error = 0;
    if (void* buffer = spng_get_png_buffer(ctx, &length, &error)) {
      png.assign(static_cast<const char*>(buffer), length);
      std::free(buffer);
    }
  }
  spng_ctx_free(ctx);
  return png;
}

std::string GreyJpeg(int w, int h) {
  const std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h), 128);
  return testsupport::EncodeJpeg(px, w, h, TJPF_GRAY, TJSAMP_GRAY, 50);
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
  EXPECT_NEAR(j->pixels[1], 200, 4);
}

TEST(DecodeSprite, AnythingElseIsNoSprite) {
  const std::string png = testsupport::MakePng(4, 4);
  const std::string jpeg = testsupport::MakeJpeg(16, 16);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a BMP", "BM" + std::string(60, '\0')},
      {"a truncated PNG", png.substr(0, png.size() / 2)},
      {"a truncated JPEG", jpeg.substr(0, jpeg.size() - 40)},
      {"an HTML page", "<html>not found</html>"},
      {"nothing", ""},
      {"a PNG magic alone", png.substr(0, 8)},
      {"a PNG wider than the side cap", PngClaiming(4097, 1)},
      {"a PNG whose pixels pass the byte cap", PngClaiming(4096, 4096)},
      {"a PNG 65536 wide", PngClaiming(65536, 1)},
      {"a PNG claiming more rows than it holds", PngClaiming(3, 1000)},
      {"a JPEG taller than the side cap", JpegClaiming(8, 5000)},
      {"a JPEG claiming more than it holds", JpegClaiming(2000, 2000)},
  };
  for (const Case& c : cases) EXPECT_FALSE(engine::DecodeSprite(Bytes(c.bytes))) << c.what;
  // Whole pictures within the side cap whose pixels would take more than the byte cap: a few
  // KiB from outside must not become a buffer of that size.
  const std::string widePng = OneBitPng(engine::kMaxImageSide, 2049);
  const std::string wideJpeg = GreyJpeg(engine::kMaxImageSide, 2056);
  ASSERT_LT(widePng.size(), 64u * 1024u);
  ASSERT_FALSE(wideJpeg.empty());
  EXPECT_FALSE(engine::DecodeSprite(Bytes(widePng)));
  EXPECT_FALSE(engine::DecodeSprite(Bytes(wideJpeg)));
  EXPECT_TRUE(engine::DecodeSprite(Bytes(OneBitPng(64, 64))));
  // Just inside the caps still decodes.
  EXPECT_TRUE(engine::DecodeSprite(Bytes(testsupport::MakePng(engine::kMaxImageSide, 1))));
}

TEST(LoadSpriteFile, ReadsARegularFileOnlyAndMissingOrBrokenFilesAreNone) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "a.png", std::ios::binary) << testsupport::MakePng(5, 5);
  std::ofstream(dir.path() / "b.png", std::ios::binary) << "garbage";
  engine::SpriteRef a = engine::LoadSpriteFile(dir.path() / "a.png");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width, 5);
  EXPECT_FALSE(engine::LoadSpriteFile(dir.path() / "b.png"));
  EXPECT_FALSE(engine::LoadSpriteFile(dir.path() / "none.png"));
  // A FIFO nobody writes to answers at once instead of holding the frame.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.png").c_str(), 0600), 0);
  EXPECT_FALSE(engine::LoadSpriteFile(dir.path() / "fifo.png"));
  EXPECT_FALSE(engine::LoadSpriteFile(dir.path()));
}

}  // namespace
