#pragma once
// An OpenGL 3.3 core context with no window and no display: EGL on Mesa's surfaceless platform
// (the software renderer where there is no GPU). Tests and benchmarks draw into the renderer's
// own target with it and read the pixels back.
#include <memory>
#include <string>

namespace render {

class HeadlessGl {
 public:
  // Made current on the calling thread; null, with the reason in why, when no context can be
  // made here.
  static std::unique_ptr<HeadlessGl> Create(std::string& why);
  ~HeadlessGl();
  HeadlessGl(const HeadlessGl&) = delete;
  HeadlessGl& operator=(const HeadlessGl&) = delete;

  // Driver and version, for reports.
  std::string Describe() const;

 private:
  HeadlessGl() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace render
