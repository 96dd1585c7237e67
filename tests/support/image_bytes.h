#pragma once
// Small encoded pictures for tests: a PNG or JPEG of one colour, made with stb_image_write.
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

namespace detail {
inline void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
inline std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, 255});
  return px;
}
}  // namespace detail

inline std::string MakePng(int w, int h, uint8_t r = 200, uint8_t g = 10, uint8_t b = 30) {
  std::string out;
  auto px = detail::Solid(w, h, r, g, b);
  stbi_write_png_to_func(detail::AppendBytes, &out, w, h, 4, px.data(), w * 4);
  return out;
}

inline std::string MakeJpeg(int w, int h, uint8_t r = 10, uint8_t g = 200, uint8_t b = 30) {
  std::string out;
  auto px = detail::Solid(w, h, r, g, b);
  stbi_write_jpg_to_func(detail::AppendBytes, &out, w, h, 4, px.data(), 90);
  return out;
}

}  // namespace testsupport
