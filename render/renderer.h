#pragma once
// The OpenGL 3.3 core backend: draws the engine's render model (cameras, lights, mesh
// renderers, particle systems, the camera blur, off-screen indicators) and a 2D overlay into a
// target of its own, which the window presents and screenshots and tests read back.
//
// Meshes are drawn instanced, one call per mesh, texture and blend kind (colours and emissive
// ride with each instance), so a hundred cars of a few parts each are a handful of calls. The
// sun casts shadows through a shadow map fitted round each camera's view; fog fades to the
// ambient light's fog colour and the sky is its sky colour.
#include <memory>
#include <string>

#include "platform/screen_capture.h"
#include "render/canvas2d.h"

namespace engine {
class World;
}

namespace render {

struct DrawStats {
  int drawCalls = 0;  // every glDraw* of the frame, overlay included
  int meshInstances = 0;
  int meshGroups = 0;
  int particles = 0;
  int cameras = 0;
};

struct RendererOptions {
  bool shadows = true;
  int shadowMapSize = 1024;
};

class Renderer {
 public:
  // Needs a current OpenGL 3.3 core context; null, with the reason in why, when it falls short.
  static std::unique_ptr<Renderer> Create(std::string& why, RendererOptions options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Starts a frame of width x height pixels (each at least 1): clears the target and the stats.
  void BeginFrame(int width, int height);
  // Draws every enabled camera of the world, lowest depth first, each into its viewport; the
  // cameras' pixel sizes are set to the frame's first, so their projections match the drawing.
  void DrawWorld(engine::World& world);
  // 2D on top of the world, in frame pixels from the top-left; drawn at EndFrame.
  Canvas2D& canvas();
  void EndFrame();

  // Copies the frame onto the window's framebuffer, scaled to fit.
  void Present(int windowWidth, int windowHeight);
  // The last frame, RGBA rows from the top.
  engine::FrameImage ReadFrame() const;
  const DrawStats& stats() const;
  // True once the driver reports that the context was lost (reset); nothing draws after it.
  bool ContextLost();

 private:
  struct Impl;
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Sets every camera's pixel size to the screen's, so game code projecting points during the
// frame uses the size the frame will be drawn at.
void SyncCameras(engine::World& world, int width, int height);

}  // namespace render
