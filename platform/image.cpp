/*
 * Turns PNG or JPEG bytes into RGBA sprites, and RGBA pixels back into a PNG. LoadSpriteFile reads
 * a file and hands its bytes to DecodeSprite, which picks a decoder from the leading bytes and not
 * from the file name. Both decoders keep the same order: read the header, check the size, allocate
 * the pixels, decode, then wrap them with MakeSprite. Failures come back as null or nullopt
 * without a message, and the library contexts sit in unique_ptrs so that early returns release
 * them.
 */
#include "platform/image.h"

#include <spng.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace engine {

namespace {

// Ancillary chunks are skipped, but libspng still holds them while it reads; an icon needs none
// this large.
constexpr size_t kMaxPngChunkBytes = 1024u * 1024u;
constexpr size_t kMaxPngChunkCache = 4u * 1024u * 1024u;

// The sides are checked before the product, so the multiplication cannot overflow 64 bits. Both
// limits matter: 4096 x 2048 takes exactly 33554432 bytes and passes, while 4096 x 4096 has
// allowed sides but would take 67108864 bytes and is refused.
bool SizeAllowed(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= static_cast<uint64_t>(kMaxImageSide) &&
         height <= static_cast<uint64_t>(kMaxImageSide) && width * height * 4 <= kMaxImageBytes;
}

struct SpngFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Spng = std::unique_ptr<spng_ctx, SpngFree>;

// A TurboJPEG handle is a plain void*, which unique_ptr cannot delete without being told how.
struct TjFree {
  void operator()(void* h) const { tjDestroy(h); }
};
using Tj = std::unique_ptr<void, TjFree>;

SpriteRef MakeSprite(std::string name, int width, int height, std::vector<uint8_t> pixels) {
  auto sprite = std::make_shared<Sprite>();
  sprite->name = std::move(name);
  sprite->width = width;
  sprite->height = height;
  sprite->pixels = std::move(pixels);
  return sprite;
}

SpriteRef DecodePng(std::span<const uint8_t> bytes, std::string name) {
  Spng ctx(spng_ctx_new(0));
  if (!ctx) return nullptr;
  // Set before the header is read, so libspng applies the limits while it parses.
  spng_set_image_limits(ctx.get(), kMaxImageSide, kMaxImageSide);
  spng_set_chunk_limits(ctx.get(), kMaxPngChunkBytes, kMaxPngChunkCache);
  // libspng keeps a pointer to these bytes and makes no copy, so the span has to stay valid until
  // decoding is done.
  if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return nullptr;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0 || !SizeAllowed(ihdr.width, ihdr.height)) return nullptr;
  size_t size = 0;
  // The size libspng is about to write must equal the one worked out from the checked header: a 16
  // x 16 icon has to give 1024 bytes.
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0 ||
      size != static_cast<size_t>(ihdr.width) * ihdr.height * 4) {
    return nullptr;
  }
  std::vector<uint8_t> pixels(size);
  // SPNG_DECODE_TRNS applies a tRNS chunk, so images that keep their transparency there get it in
  // the alpha channel.
  if (spng_decode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_RGBA8,
                        SPNG_DECODE_TRNS) != 0) {
    return nullptr;
  }
  return MakeSprite(std::move(name), static_cast<int>(ihdr.width), static_cast<int>(ihdr.height),
                    std::move(pixels));
}

SpriteRef DecodeJpeg(std::span<const uint8_t> bytes, std::string name) {
  Tj tj(tjInitDecompress());
  if (!tj) return nullptr;
  auto* data = bytes.data();
  const auto length = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.get(), data, length, &width, &height, &subsampling, &colorspace) != 0)
    return nullptr;
  // The signs are checked first because SizeAllowed takes unsigned values, where a negative int
  // would turn into a huge one.
  if (width <= 0 || height <= 0 || !SizeAllowed(static_cast<uint64_t>(width), height))
    return nullptr;
  // Four bytes a pixel with no padding between rows, which is what the pitch of 0 below asks for.
  // JPEG has no alpha, so TJPF_RGBA fills it as opaque.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // A warning (a truncated file, bad data) fails the picture rather than leaving grey rows, and
  // a progressive file with an absurd number of scans is refused instead of taking minutes.
  if (tjDecompress2(tj.get(), data, length, pixels.data(), width, 0, height, TJPF_RGBA,
                    TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    return nullptr;
  }
  return MakeSprite(std::move(name), width, height, std::move(pixels));
}

constexpr uint8_t kPngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kJpegMagic[] = {0xff, 0xd8, 0xff};

// The length is compared first, so memcmp never reads past the end of short or empty input.
bool StartsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

}  // namespace

bool IsPngOrJpeg(std::span<const uint8_t> bytes) {
  return StartsWith(bytes, kPngMagic) || StartsWith(bytes, kJpegMagic);
}

SpriteRef DecodeSprite(std::span<const uint8_t> bytes, std::string name) {
  if (StartsWith(bytes, kPngMagic)) return DecodePng(bytes, std::move(name));
  if (StartsWith(bytes, kJpegMagic)) return DecodeJpeg(bytes, std::move(name));
  return nullptr;
}

SpriteRef LoadSpriteFile(const std::filesystem::path& path) {
  auto bytes = ReadRegularFile(path, kMaxImageFileBytes);
  if (!bytes) return nullptr;
  // The bytes stay owned by this function during the call, and the sprite gets its own pixels. Its
  // name is the last part of the path with the extension: "icons/car.png" gives "car.png".
  return DecodeSprite({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()},
                      path.filename().string());
}

// The span must hold exactly width * height * 4 bytes, so 2 x 2 needs 16. The size limits used for
// decoding are not applied here.
std::optional<std::string> EncodePng(int width, int height, std::span<const uint8_t> rgba) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return std::nullopt;
  }
  Spng ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return std::nullopt;
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(width);
  ihdr.height = static_cast<uint32_t>(height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  // SPNG_FMT_PNG says the pixels already have the layout given in the header, 8-bit RGBA, and
  // SPNG_ENCODE_FINALIZE writes the closing chunk.
  if (spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) !=
      0) {
    return std::nullopt;
  }
  size_t length = 0;
  int error = 0;
  // The buffer now belongs to this function and comes from malloc, so each path below frees it;
  // freeing null does nothing.
  void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
  if (!buffer || error != 0) {
    std::free(buffer);
    return std::nullopt;
  }
  std::string png(static_cast<const char*>(buffer), length);
  std::free(buffer);
  return png;
}

}  // namespace engine
