/*
 * Turns 2D drawing calls into coloured, textured triangles and draws them in one go per frame.
 * Shapes, pictures and text all end in Push, which appends a vertex and opens a new batch when the
 * texture changes; plain shapes use a single white pixel as their texture, so one shader serves
 * everything. Flush uploads the queue, draws the batches in order, empties the queue and then
 * drops textures that have gone unused. Texts and sprites are turned into textures on first use
 * and stamped with the frame they were last drawn in. Drawing, flushing and destruction need the
 * GL context current.
 */
#include "render/canvas2d.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/ui.h"
#include "render/gl_util.h"

namespace render {

namespace {

const char* const kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};

// Counted in Flush calls, so about two seconds at 60 frames a second. Something drawn again within
// that time keeps its texture and is not uploaded anew.
constexpr long kForgetAfterFrames = 120;

// Maps pixels with y down to clip space with y up: on an 800 x 600 screen, (0, 0) becomes (-1, 1)
// and (800, 600) becomes (1, -1).
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 outColor;
void main() { outColor = texture(uTex, vUv) * vColor; }
)";

// Takes tightly packed RGBA bytes. The minifying filter has to be one without mipmaps: none are
// made, and with GL's default filter the texture would count as incomplete.
GLuint MakeTexture(int w, int h, const void* rgba) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// A line of text drawn white, to be tinted when drawn; texture 0 when the font cannot draw it.
struct TextImage {
  GLuint texture = 0;
  int w = 0, h = 0;
};
// The font gives white letters with their shape in the alpha channel, so one cached image serves
// any colour: the shader multiplies it by the vertex colour.
TextImage RenderText(TTF_Font* font, const std::string& text) {
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return {};
  // On a little-endian machine this format lies in memory as R, G, B, A bytes, which is the order
  // MakeTexture uploads.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(s);
  if (!rgba) return {};
  // Rows may be padded; copy them tight for the upload.
  std::vector<uint8_t> tight(static_cast<size_t>(rgba->w) * rgba->h * 4);
  for (int row = 0; row < rgba->h; ++row)
    std::memcpy(tight.data() + static_cast<size_t>(row) * rgba->w * 4,
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(row) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  TextImage image{MakeTexture(rgba->w, rgba->h, tight.data()), rgba->w, rgba->h};
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace

Canvas2D::Canvas2D() = default;

// The fonts are closed before TTF_Quit, since SDL_ttf must still be running when a font is freed.
Canvas2D::~Canvas2D() {
  for (auto& [k, t] : texts_) glDeleteTextures(1, &t.texture);
  for (auto& [k, t] : sprites_) glDeleteTextures(1, &t.texture);
  if (white_) glDeleteTextures(1, &white_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
  for (auto& [size, f] : sizedFonts_)
    if (f) TTF_CloseFont(static_cast<TTF_Font*>(f));
  if (font_) TTF_CloseFont(static_cast<TTF_Font*>(font_));
  if (ttfStarted_) TTF_Quit();
}

// Tries the paths in order and keeps the first font that opens. Once a font is loaded, a further
// call leaves it and its size as they are. The path is remembered so that FontAt can open the same
// file at other sizes.
bool Canvas2D::LoadFont(int pixelSize) {
  if (!ttfStarted_) ttfStarted_ = TTF_Init() == 0;
  if (ttfStarted_ && !font_) {
    for (const char* path : kFontPaths)
      if (std::filesystem::exists(path) && (font_ = TTF_OpenFont(path, pixelSize))) {
        fontPath_ = path;
        break;
      }
  }
  if (!font_)
    std::fprintf(stderr, "carcombat: DejaVu Sans not found; drawing boxes without text\n");
  return font_ != nullptr;
}

// Makes the GL objects at the first drawing call rather than in the constructor, so a canvas can
// be built before a context is current. The flag is set first, so a shader that fails to link is
// reported once and not tried again each call.
void Canvas2D::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  std::string why;
  program_ = LinkProgram(kVertex, kFragment, why);
  if (!program_) std::fprintf(stderr, "carcombat: 2D shader: %s\n", why.c_str());
  screenLoc_ = program_ ? glGetUniformLocation(program_, "uScreen") : -1;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, u)));
  // Normalised: a colour byte of 255 reaches the shader as 1.0.
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, r)));
  glBindVertexArray(0);
  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = MakeTexture(1, 1, white);
}

// Only the last batch is ever extended. Going back to an earlier texture starts a new batch,
// because merging the two would change which shape covers which.
void Canvas2D::Push(const Vertex& v, unsigned texture) {
  if (batches_.empty() || batches_.back().texture != texture)
    batches_.push_back({texture, vertices_.size(), 0});
  vertices_.push_back(v);
  ++batches_.back().count;
}

void Canvas2D::Quad(float x, float y, float w, float h, float u0, float v0, float u1, float v1,
                    unsigned texture, Rgba c) {
  Quad(x, y, w, h, u0, v0, u1, v1, texture, std::array<Rgba, 4>{c, c, c, c});
}

// Corner colours run clockwise from the top left: top left, top right, bottom right, bottom left.
// The rectangle becomes two triangles sharing the diagonal from top left to bottom right, so six
// vertices are pushed.
void Canvas2D::Quad(float x, float y, float w, float h, float u0, float v0, float u1, float v1,
                    unsigned texture, const std::array<Rgba, 4>& c) {
  const Vertex a{x, y, u0, v0, c[0].r, c[0].g, c[0].b, c[0].a},
      b{x + w, y, u1, v0, c[1].r, c[1].g, c[1].b, c[1].a},
      d{x + w, y + h, u1, v1, c[2].r, c[2].g, c[2].b, c[2].a},
      e{x, y + h, u0, v1, c[3].r, c[3].g, c[3].b, c[3].a};
  for (const Vertex* v : {&a, &b, &d, &d, &e, &a}) Push(*v, texture);
}

// Prepare has to come first: until it has run, white_ is still 0.
void Canvas2D::Shade(float x, float y, float w, float h, const std::array<Rgba, 4>& corners) {
  Prepare();
  Quad(x, y, w, h, 0, 0, 1, 1, white_, corners);
}

// Opens each whole pixel size once, held between 6 and 160: 14.6 gives size 15, and 300 gives 160.
// A size that fails to open is stored as null, so it isn't opened again on the next call.
void* Canvas2D::FontAt(float px) {
  if (!font_ || fontPath_.empty()) return nullptr;
  const int size = std::clamp(static_cast<int>(std::lround(px)), 6, 160);
  auto it = sizedFonts_.find(size);
  if (it == sizedFonts_.end())
    it = sizedFonts_.emplace(size, TTF_OpenFont(fontPath_.c_str(), size)).first;
  return it->second;
}

float Canvas2D::Measure(const std::string& text, float px) {
  auto* f = static_cast<TTF_Font*>(FontAt(px));
  int w = 0, h = 0;
  if (!f || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
  return static_cast<float>(w);
}

// Text wider than w is cut at the right by shortening the rectangle and its texture range
// together, so letters keep their shape: an image 200 wide in a width of 150 shows u from 0 to
// 0.75. An align of 0 puts it at the left, 2 at the right, and other values centre it.
float Canvas2D::Text(const std::string& text, float x, float y, float w, float h, float px,
                     int align, const std::array<Rgba, 4>& corners) {
  auto* f = static_cast<TTF_Font*>(FontAt(px));
  if (!f || text.empty() || w <= 0) return 0;
  Prepare();
  // The size is part of the key because one string at two sizes needs two textures. The separator
  // keeps "A1" at size 2 apart from "A" at size 12, and both apart from the plain strings the
  // other Text stores in the same map.
  const std::string key = text + '\x1f' + std::to_string(std::lround(px));
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TextImage image = RenderText(f, text);
    if (!image.texture) return 0;
    it = texts_.emplace(key, CachedTexture{image.texture, image.w, image.h, frame_}).first;
  }
  auto& t = it->second;
  t.usedAt = frame_;
  const float drawn = std::min(static_cast<float>(t.w), w);
  const float dx = align == 0 ? x : align == 2 ? x + w - drawn : x + (w - drawn) / 2;
  const float dy = y + (h - static_cast<float>(t.h)) / 2;
  Quad(dx, dy, drawn, static_cast<float>(t.h), 0, 0, drawn / t.w, 1, t.texture, corners);
  return drawn;
}

void Canvas2D::Fill(float x, float y, float w, float h, Rgba c) {
  Prepare();
  Quad(x, y, w, h, 0, 0, 1, 1, white_, c);
}

// The side bars are shortened by the thickness at both ends, so no corner is drawn twice and a
// see-through colour stays even.
void Canvas2D::Outline(float x, float y, float w, float h, Rgba c, float t) {
  Fill(x, y, w, t, c);
  Fill(x, y + h - t, w, t, c);
  Fill(x, y + t, t, h - 2 * t, c);
  Fill(x + w - t, y + t, t, h - 2 * t, c);
}

void Canvas2D::Triangle(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, Rgba k) {
  Prepare();
  // The texture is one white pixel, so any coordinate would do; the middle is used.
  for (auto p : {a, b, c}) Push({p.x, p.y, 0.5f, 0.5f, k.r, k.g, k.b, k.a}, white_);
}

// Textures are cached by the sprite's address, so its pixels are read only when no texture for it
// is held. The size check comes first because the upload reads width * height * 4 bytes.
void Canvas2D::Picture(float x, float y, float w, float h,
                       const std::shared_ptr<const engine::Sprite>& s, Rgba tint) {
  Prepare();
  if (!s || s->width <= 0 || s->height <= 0 ||
      s->pixels.size() != static_cast<size_t>(s->width) * s->height * 4) {
    Fill(x, y, w, h, tint);
    return;
  }
  auto it = sprites_.find(s.get());
  if (it == sprites_.end()) {
    it = sprites_
             .emplace(s.get(), CachedTexture{MakeTexture(s->width, s->height, s->pixels.data()),
                                             s->width, s->height, frame_})
             .first;
    keptSprites_.push_back(s);  // the key stays valid while the texture lives
  }
  it->second.usedAt = frame_;
  Quad(x, y, w, h, 0, 0, 1, 1, it->second.texture, tint);
}

float Canvas2D::Text(const std::string& text, float x, float y, float maxWidth, Rgba c,
                     bool centred, float boxHeight) {
  if (!font_ || text.empty() || maxWidth <= 0) return 0;
  Prepare();
  auto it = texts_.find(text);
  if (it == texts_.end()) {
    TextImage image = RenderText(static_cast<TTF_Font*>(font_), text);
    if (!image.texture) return 0;
    it = texts_.emplace(text, CachedTexture{image.texture, image.w, image.h, frame_}).first;
  }
  auto& t = it->second;
  t.usedAt = frame_;
  float w = std::min(static_cast<float>(t.w), maxWidth);
  float dx = centred ? x + (maxWidth - w) / 2 : x;
  float dy = boxHeight > 0 ? y + (boxHeight - t.h) / 2 : y;
  Quad(dx, dy, w, static_cast<float>(t.h), 0, 0, w / t.w, 1, t.texture, c);
  return w;
}

// Runs after the queue is emptied, so no waiting batch can name a deleted texture. The sprite's
// address is copied before its reference is let go, and is used only for comparing.
void Canvas2D::ForgetUnused() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.usedAt > kForgetAfterFrames) {
      glDeleteTextures(1, &it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    if (frame_ - it->second.usedAt > kForgetAfterFrames) {
      glDeleteTextures(1, &it->second.texture);
      const engine::Sprite* key = it->first;
      std::erase_if(keptSprites_, [key](const auto& s) { return s.get() == key; });
      it = sprites_.erase(it);
    } else {
      ++it;
    }
  }
}

// Later calls have to cover earlier ones, so depth testing is off and batches go out in the order
// they were queued. Without a linked program nothing is drawn, yet the queue is still emptied and
// can't grow from frame to frame. The caller sets the viewport.
int Canvas2D::Flush(int width, int height) {
  ++frame_;
  int calls = 0;
  if (!vertices_.empty() && program_) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so an opaque target stays opaque: drawing alpha 0.5 over 1 gives
    // 0.5 + 1 * 0.5 = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(screenLoc_, static_cast<float>(width), static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    for (const auto& b : batches_) {
      glBindTexture(GL_TEXTURE_2D, b.texture);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
      ++calls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
  }
  vertices_.clear();
  batches_.clear();
  ForgetUnused();
  return calls;
}

}  // namespace render
