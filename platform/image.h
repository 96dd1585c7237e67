#pragma once
// PNG and JPEG decoding into a sprite covering the whole image. Anything else, broken data and
// pictures too large to be an icon or a texture read as no sprite.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/ui.h"

namespace engine {

// The largest width or height decoded; larger pictures are refused before any pixel is made.
inline constexpr int kMaxImageSide = 4096;

// True when the bytes start like a PNG or a JPEG file.
bool IsPngOrJpeg(std::span<const uint8_t> bytes);

// RGBA pixels, row by row from the top. None when the bytes are not a decodable PNG or JPEG.
SpriteRef DecodeSprite(std::span<const uint8_t> bytes, std::string name = {});
// The same for a file's bytes; none when the file is missing or unreadable.
SpriteRef LoadSpriteFile(const std::filesystem::path& path);

}  // namespace engine
