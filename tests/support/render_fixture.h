#pragma once
// Draws small worlds with the real GL backend on a context without a display (Mesa's software
// renderer through EGL), and reads pixels back. Skips, saying why, only where no context can
// be made at all.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render_model.h"
#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "render/headless_gl.h"
#include "render/renderer.h"
#include "support/world_fixture.h"

namespace testsupport {

struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
  int brightness() const { return r + g + b; }
};

class RenderTest : public WorldTest {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 180;

  void SetUp() override;
  void TearDown() override;

  // A camera at `at` looking at `target`.
  engine::Camera* CameraAt(engine::Vec3 at, engine::Vec3 target);
  // A lit world: a sun from above (slightly slanted) and the ambient light.
  engine::DirectionalLight* Sun(engine::Vec3 eulerDegrees = {80, 30, 0});
  // A primitive at a place, scaled, in a colour.
  engine::MeshRenderer* Shape(engine::PrimitiveShape shape, engine::Vec3 at, engine::Vec3 scale,
                              engine::Color color, const std::string& name = "shape");

  // Draws one frame and keeps it.
  void Draw();
  Pixel At(int x, int yFromBottom) const;
  // The pixel where a camera says a world point lands.
  Pixel Where(const engine::Camera& cam, engine::Vec3 world) const;

  std::unique_ptr<render::Renderer> renderer_;
  engine::FrameImage frame_;
};

}  // namespace testsupport
