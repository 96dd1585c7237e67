#include "support/render_fixture.h"

#include <cmath>
#include <cstdlib>

#include "platform/engine.h"
#include "platform/screen_capture.h"

namespace testsupport {

namespace {

// One context for the whole test run: making and dropping EGL displays per test is slow, and a
// surfaceless display is shared by the process anyway. It is kept to the very end (never torn
// down), so the GL driver stays loaded and the leak checker can name what the driver keeps.
render::HeadlessGl* Context(std::string& why) {
  static std::string reason;
  static render::HeadlessGl* gl = render::HeadlessGl::Create(reason).release();
  why = reason;
  return gl;
}

}  // namespace

void RenderTest::SetUp() {
  WorldTest::SetUp();
  std::string why;
  if (!Context(why)) GTEST_SKIP() << "no OpenGL context can be made here: " << why;
  renderer_ = render::Renderer::Create(why);
  ASSERT_NE(renderer_, nullptr) << why;
}

void RenderTest::TearDown() {
  renderer_.reset();
  WorldTest::TearDown();
}

engine::Camera* RenderTest::CameraAt(engine::Vec3 at, engine::Vec3 target) {
  auto* obj = engine::GameObject::Create("Camera");
  obj->transform().SetPosition(at);
  obj->transform().LookAt(target);
  return obj->AddComponent<engine::Camera>();
}

engine::DirectionalLight* RenderTest::Sun(engine::Vec3 eulerDegrees) {
  auto* obj = engine::GameObject::Create("Sun");
  obj->transform().SetEulerAngles(eulerDegrees);
  obj->AddComponent<engine::AmbientLight>();
  return obj->AddComponent<engine::DirectionalLight>();
}

engine::MeshRenderer* RenderTest::Shape(engine::PrimitiveShape shape, engine::Vec3 at,
                                        engine::Vec3 scale, engine::Color color,
                                        const std::string& name) {
  auto* obj = engine::GameObject::Create(name);
  obj->transform().SetPosition(at);
  obj->transform().localScale = scale;
  auto* r = obj->AddComponent<engine::MeshRenderer>();
  r->meshData = engine::PrimitiveMesh(shape);
  r->material.baseColor = color;
  return r;
}

void RenderTest::Draw() {
  renderer_->BeginFrame(kWidth, kHeight);
  renderer_->DrawWorld(engine::World::Get());
  renderer_->EndFrame();
  frame_ = renderer_->ReadFrame();
  // CARCOMBAT_RENDER_DUMP=DIR keeps every frame drawn, to look at what a test saw.
  if (const char* dir = std::getenv("CARCOMBAT_RENDER_DUMP")) {
    static int n = 0;
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = std::string(dir) + "/" + info->name() + "_" + std::to_string(n++) + ".png";
    engine::ScreenCapture::WritePng(path, frame_);
  }
}

Pixel RenderTest::At(int x, int yFromBottom) const {
  if (x < 0 || yFromBottom < 0 || x >= frame_.width || yFromBottom >= frame_.height) return {};
  const size_t i = (static_cast<size_t>(frame_.height - 1 - yFromBottom) * frame_.width + x) * 4;
  return {frame_.rgba[i], frame_.rgba[i + 1], frame_.rgba[i + 2], frame_.rgba[i + 3]};
}

Pixel RenderTest::Where(const engine::Camera& cam, engine::Vec3 world) const {
  engine::Vec3 s = cam.WorldToScreenPoint(world);
  return At(static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
}

}  // namespace testsupport
