#pragma once
// Screen capture: the frame on screen written as a PNG file in the data directory. The window
// host installs a FrameSource that hands over what it drew; without one (headless runs) the
// frame is blank - opaque black at the screen size - so a capture still yields a valid picture
// of the right size.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;

// RGBA pixels, row by row from the top.
struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The last frame drawn; an empty image when there is none yet.
  virtual FrameImage CurrentFrame() = 0;
};

class ScreenCapture {
 public:
  // Scale factors beyond this are clamped; so is any side beyond kMaxSide.
  static constexpr int kMaxSuperSize = 8;
  static constexpr int kMaxSide = 16384;

  static void SetFrameSource(World& world, std::shared_ptr<FrameSource> source);

  // The current frame enlarged superSize times (clamped to 1 .. kMaxSuperSize), each pixel
  // repeated; blank at the screen size when no frame is at hand.
  static FrameImage CaptureFrame(int superSize = 1);

  // Writes CaptureFrame(superSize) to fileName in the data directory. fileName is a plain file
  // name: anything that could reach outside the directory is refused with the error line
  // "Screenshot refused: " + the reason. The file appears whole or not at all, and an existing
  // file of that name is never replaced. True when written.
  static bool CaptureScreenshot(std::string_view fileName, int superSize = 1);

  // Writes a frame as a PNG at a path of the caller's choosing (the command line's), whole or
  // not at all. False, and nothing left behind, when the frame is empty or the file cannot be
  // written.
  static bool WritePng(const std::string& path, const FrameImage& frame);

  // Why a file name may not be used, or empty when it may.
  static std::string FileNameRefusal(std::string_view fileName);
};

}  // namespace engine
