#pragma once
// 2D drawing over the world: filled and outlined rectangles, triangles, pictures and text, in
// pixels from the top-left corner. Calls are collected and drawn in order when the frame ends,
// batched while they share a texture. Text is DejaVu Sans through SDL2_ttf, cached as textures
// while it keeps being drawn; without the font, text is skipped (one line says so).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/color.h"
#include "platform/math.h"

namespace engine {
struct Sprite;
}

namespace render {

struct Rgba {
  uint8_t r = 255, g = 255, b = 255, a = 255;
};

class Canvas2D {
 public:
  Canvas2D();
  ~Canvas2D();
  Canvas2D(const Canvas2D&) = delete;
  Canvas2D& operator=(const Canvas2D&) = delete;

  // Opens the font at this pixel size; false (and one line) when no DejaVu Sans is found.
  bool LoadFont(int pixelSize = 15);
  bool hasFont() const { return font_ != nullptr; }

  void Fill(float x, float y, float w, float h, Rgba c);
  void Outline(float x, float y, float w, float h, Rgba c, float thickness = 1);
  void Triangle(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, Rgba color);
  // A picture stretched over the rectangle, tinted; a sprite without pixels draws a plain fill.
  void Picture(float x, float y, float w, float h, const std::shared_ptr<const engine::Sprite>& s,
               Rgba tint);
  // One line of text at x, clipped to maxWidth; centred in the width when asked, and centred
  // vertically in boxHeight when above 0 (else its top at y). The width drawn, 0 without font.
  float Text(const std::string& text, float x, float y, float maxWidth, Rgba c,
             bool centred = false, float boxHeight = 0);

  // Draws what was collected into the bound framebuffer of width x height, then forgets it.
  // Returns the draw calls made.
  int Flush(int width, int height);

 private:
  struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
  };
  struct Batch {
    unsigned texture = 0;
    size_t first = 0, count = 0;
  };
  struct CachedTexture {
    unsigned texture = 0;
    int w = 0, h = 0;
    long usedAt = 0;
  };
  void Quad(float x, float y, float w, float h, float u0, float v0, float u1, float v1,
            unsigned texture, Rgba c);
  void Push(const Vertex& v, unsigned texture);
  void Prepare();
  void ForgetUnused();

  void* font_ = nullptr;  // TTF_Font
  bool ttfStarted_ = false;
  bool prepared_ = false;
  unsigned program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
  int screenLoc_ = -1;
  std::vector<Vertex> vertices_;
  std::vector<Batch> batches_;
  std::unordered_map<std::string, CachedTexture> texts_;
  std::unordered_map<const engine::Sprite*, CachedTexture> sprites_;
  std::vector<std::shared_ptr<const engine::Sprite>> keptSprites_;
  long frame_ = 0;
};

}  // namespace render
