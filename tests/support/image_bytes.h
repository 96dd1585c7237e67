#pragma once
// Small encoded pictures for tests: a PNG (libspng, as the game writes them) or a JPEG
// (TurboJPEG) of one colour.
#include <turbojpeg.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"

namespace testsupport {

namespace detail {
inline std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b;
  return px;
}
}  // namespace detail

inline std::string MakePng(int w, int h, uint8_t r = 200, uint8_t g = 10, uint8_t b = 30) {
  return engine::EncodePng(w, h, detail::Solid(w, h, r, g, b)).value_or("");
}

// Encodes w x h pixels of the given TurboJPEG layout; empty when the encoder refuses them.
inline std::string EncodeJpeg(const std::vector<uint8_t>& px, int w, int h, int pixelFormat,
                              int subsampling, int quality) {
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  std::string out;
  if (tjCompress2(tj, px.data(), w, 0, h, pixelFormat, &jpeg, &size, subsampling, quality, 0) == 0)
    out.assign(reinterpret_cast<const char*>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

inline std::string MakeJpeg(int w, int h, uint8_t r = 10, uint8_t g = 200, uint8_t b = 30) {
  return EncodeJpeg(detail::Solid(w, h, r, g, b), w, h, TJPF_RGBA, TJSAMP_444, 90);
}

}  // namespace testsupport
