/*
 * Takes the current frame from a FrameSource registered as a world service, enlarges it by
 * repeating pixels and encodes it as PNG. CaptureFrame swaps in a black picture when there is no
 * source or its frame fails Plausible, so Enlarge can index pixels without checks of its own. Two
 * routes lead to disk: WritePng replaces an older file at the caller's path, while
 * CaptureScreenshot takes a bare name in the data directory and leaves an existing file alone.
 */
#include "platform/screen_capture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/device.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/log.h"
#include "platform/world.h"

namespace engine {

namespace {

// Enlarge copies by offsets worked out from width and height, so the byte count must match them
// exactly. The side limits are tested before the product, which at most is 16384 x 16384 x 4, or 1
// GiB.
bool Plausible(const FrameImage& f) {
  return f.width > 0 && f.height > 0 && f.width <= ScreenCapture::kMaxSide &&
         f.height <= ScreenCapture::kMaxSide &&
         f.rgba.size() == static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 4;
}

FrameImage Blank(int width, int height) {
  FrameImage f;
  // A screen size of zero still gives a picture of one pixel, which passes Plausible.
  f.width = std::clamp(width, 1, ScreenCapture::kMaxSide);
  f.height = std::clamp(height, 1, ScreenCapture::kMaxSide);
  f.rgba.assign(static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 4, 0);
  for (size_t i = 3; i < f.rgba.size(); i += 4) f.rgba[i] = 255;
  return f;
}

FrameImage Enlarge(const FrameImage& src, int factor) {
  if (factor == 1) return src;
  FrameImage out;
  out.width = src.width * factor;
  out.height = src.height * factor;
  const size_t srcRow = static_cast<size_t>(src.width) * 4;
  const size_t outRow = static_cast<size_t>(out.width) * 4;
  out.rgba.resize(outRow * static_cast<size_t>(out.height));
  for (int y = 0; y < src.height; ++y) {
    uint8_t* row = out.rgba.data() + outRow * static_cast<size_t>(y) * factor;
    const uint8_t* in = src.rgba.data() + srcRow * static_cast<size_t>(y);
    for (int x = 0; x < src.width; ++x)
      for (int k = 0; k < factor; ++k)
        std::memcpy(row + (static_cast<size_t>(x) * factor + k) * 4, in + x * 4, 4);
    // Only the first output row of a source row is built pixel by pixel; the other factor - 1 rows
    // are copies of it.
    for (int k = 1; k < factor; ++k) std::memcpy(row + outRow * k, row, outRow);
  }
  return out;
}

}  // namespace

void ScreenCapture::SetFrameSource(World& world, std::shared_ptr<FrameSource> source) {
  world.SetService<FrameSource>(std::move(source));
}

FrameImage ScreenCapture::CaptureFrame(int superSize) {
  FrameImage frame;
  if (auto* source = World::Get().Service<FrameSource>()) frame = source->CurrentFrame();
  if (!Plausible(frame)) frame = Blank(Device::screenWidth(), Device::screenHeight());
  int factor = std::clamp(superSize, 1, kMaxSuperSize);
  // Lowers the factor until both sides fit: 3840 x 2160 at 8 gives min(8, 4, 7) = 4. Neither
  // divisor can be zero, as the frame has passed Plausible or come from Blank.
  factor = std::min({factor, kMaxSide / frame.width, kMaxSide / frame.height});
  return Enlarge(frame, std::max(factor, 1));
}

std::string ScreenCapture::FileNameRefusal(std::string_view name) {
  if (name.empty()) return "empty file name";
  if (name == "." || name == "..") return "not a file name: " + std::string(name);
  for (unsigned char c : name) {
    if (c == '/' || c == '\\') return "path separators in " + std::string(name);
    if (c < 0x20 || c == 0x7f) return "control characters in the file name";
  }
  // Counts bytes, so a name in multi-byte characters reaches the limit sooner.
  if (name.size() > 200) return "file name too long";
  return {};
}

bool ScreenCapture::WritePng(const std::string& path, const FrameImage& frame) {
  if (path.empty() || !Plausible(frame)) return false;
  std::optional<std::string> png = EncodePng(frame.width, frame.height, frame.rgba);
  if (!png) return false;
  std::filesystem::path target(path);
  std::filesystem::path partial =
      target.parent_path() / ("." + target.filename().string() + ".partial");
  // Written aside and renamed, so a reader never sees half a picture. The command line names
  // this file itself, so an older one of that name is replaced.
  std::error_code ec;
  // Clears a leftover of an interrupted run. The result is not looked at here; rename sets ec
  // afresh.
  std::filesystem::remove(partial, ec);
  int err = 0;
  if (!WriteNewFile(partial, *png, &err)) return false;
  std::filesystem::rename(partial, target, ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    return false;
  }
  return true;
}

bool ScreenCapture::CaptureScreenshot(std::string_view fileName, int superSize) {
  if (auto why = FileNameRefusal(fileName); !why.empty()) {
    Debug::LogError("Screenshot refused: " + why);
    return false;
  }
  FrameImage frame = CaptureFrame(superSize);
  std::filesystem::path target = Device::persistentDataPath() / std::string(fileName);
  // Written aside and renamed, so a reader never sees half a picture; an older shot of the
  // same name is never replaced.
  std::optional<std::string> png = EncodePng(frame.width, frame.height, frame.rgba);
  int err = 0;
  // A failed encoding skips the write and leaves err at 0, so the note about an existing file
  // comes only from the write.
  if (!png || !WriteNewFile(target, *png, &err)) {
    std::string line = "Screenshot not written: ";
    line += target.string();
    if (err == EEXIST) line += " (a file of that name exists)";
    Debug::LogError(line);
    return false;
  }
  return true;
}

}  // namespace engine
