#pragma once
// PNG and JPEG decoding into a sprite covering the whole image, with decoders made for bytes
// from outside (libspng, TurboJPEG). The size is read from the header and checked before any
// pixel buffer is made. Anything else, broken or truncated data and pictures too large to be an
// icon or a texture read as no sprite. Our own PNGs (screenshots) are written with libspng too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/ui.h"

namespace engine {

// The largest width or height decoded; larger pictures are refused before any pixel is made.
inline constexpr int kMaxImageSide = 4096;
// The most bytes a decoded picture (RGBA) may take, whatever its shape.
inline constexpr size_t kMaxImageBytes = 32u * 1024u * 1024u;
// The longest file LoadSpriteFile reads.
inline constexpr size_t kMaxImageFileBytes = 16u * 1024u * 1024u;

// True when the bytes start like a PNG or a JPEG file.
bool IsPngOrJpeg(std::span<const uint8_t> bytes);

// RGBA pixels, row by row from the top. None when the bytes are not a decodable PNG or JPEG.
SpriteRef DecodeSprite(std::span<const uint8_t> bytes, std::string name = {});
// The same for a regular file's bytes; none when the file is missing, unreadable or not a file.
SpriteRef LoadSpriteFile(const std::filesystem::path& path);

// A PNG of RGBA pixels, row by row from the top; none when the size does not match the pixels.
std::optional<std::string> EncodePng(int width, int height, std::span<const uint8_t> rgba);

}  // namespace engine
