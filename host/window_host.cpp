#include "host/window_host.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "host/canvas_painter.h"
#include "host/screen_layout.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/screen_capture.h"
#include "platform/ui.h"
#include "render/renderer.h"

namespace host {

namespace {

using engine::KeyCode;

std::optional<KeyCode> MapKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
  switch (key) {
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_RETURN:
      return KeyCode::Return;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    default:
      return std::nullopt;
  }
}

std::optional<KeyCode> MapMouseButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT:
      return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE:
      return KeyCode::Mouse2;
    default:
      return std::nullopt;
  }
}

// The player's keys and pointer, kept between frames the same way scripted input keeps them.
class SdlInput : public engine::InputSource {
 public:
  engine::ScriptedInput state;
  engine::InputSample Sample() override { return state.Sample(); }
};

const char* const kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};

constexpr double kToastSeconds = 2.5;

struct Rgba {
  Uint8 r, g, b, a = 255;
};

// What the interface is drawn with: SDL's 2D renderer (schematic view) or the GL canvas.
class Painter {
 public:
  virtual ~Painter() = default;
  virtual void Fill(const SDL_FRect& r, Rgba c) = 0;
  virtual void Outline(const SDL_FRect& r, Rgba c) = 0;
  // One primitive of the interface's draw list.
  virtual void Draw(const DrawItem& d) = 0;
  // The width of a line of text at a font size, 0 without a font.
  virtual float Measure(const std::string& line, float px) = 0;
};

class GlPainter : public Painter {
 public:
  explicit GlPainter(render::Canvas2D& canvas) : canvas_(canvas) {}
  void Fill(const SDL_FRect& r, Rgba c) override {
    canvas_.Fill(r.x, r.y, r.w, r.h, {c.r, c.g, c.b, c.a});
  }
  void Outline(const SDL_FRect& r, Rgba c) override {
    canvas_.Outline(r.x, r.y, r.w, r.h, {c.r, c.g, c.b, c.a});
  }
  void Draw(const DrawItem& d) override { PaintOnCanvas(canvas_, d); }
  float Measure(const std::string& line, float px) override { return canvas_.Measure(line, px); }

 private:
  render::Canvas2D& canvas_;
};

// A pad's buttons by place, and the interface buttons some of them press.
const std::pair<SDL_GameControllerButton, engine::GamepadButton> kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, engine::GamepadButton::South},
    {SDL_CONTROLLER_BUTTON_B, engine::GamepadButton::East},
    {SDL_CONTROLLER_BUTTON_X, engine::GamepadButton::West},
    {SDL_CONTROLLER_BUTTON_Y, engine::GamepadButton::North},
    {SDL_CONTROLLER_BUTTON_START, engine::GamepadButton::Start},
    {SDL_CONTROLLER_BUTTON_BACK, engine::GamepadButton::Back},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, engine::GamepadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, engine::GamepadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, engine::GamepadButton::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, engine::GamepadButton::RightStick},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, engine::GamepadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, engine::GamepadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, engine::GamepadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, engine::GamepadButton::DpadRight},
};
struct PadPress {
  engine::GamepadButton button;
  const char* onDown;
  const char* onUp;
};
const PadPress kPadPresses[] = {
    {engine::GamepadButton::Start, "btnPasue", nullptr},
    {engine::GamepadButton::East, "btnNos", "btnNosOff"},
};

// Xlib ends the process when the display goes away (an X server stopped, a lost connection);
// this leaves one clear line when that happens in the middle of a run.
bool inWindowRun = false;
void SayIfTheDisplayWentAway() {
  if (inWindowRun)
    std::fprintf(stderr,
                 "carcombat: the display went away; the game stops here (the profile is kept)\n");
}

// The GL driver SDL loaded (for our context or for its own 2D renderer) keeps memory of its own
// until the process ends; unloading it at SDL_Quit would leave that memory reachable from nowhere,
// which the leak checker of sanitizer builds takes for our leak. Every library loaded so far stays
// loaded instead.
void KeepLibrariesLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) -> int {
        if (info->dlpi_name && *info->dlpi_name)
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

std::string EnvValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

float StickValue(Sint16 raw) {
  // A small dead zone, so a pad at rest does not creep.
  float v = std::clamp(raw / 32767.0f, -1.0f, 1.0f);
  return std::fabs(v) < 0.15f ? 0.0f : v;
}

}  // namespace

std::string DisplayMissing() {
  auto set = [](const char* name) { return !EnvValue(name).empty(); };
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return {};
  return "neither DISPLAY nor WAYLAND_DISPLAY is set";
}

struct WindowHost::Impl : Painter {
  WindowOptions options;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // the schematic view's
  SDL_GLContext glContext = nullptr;
  std::unique_ptr<render::Renderer> gl;  // the 3D world's; null in the schematic view
  TTF_Font* font = nullptr;  // the one the window opened with: tells whether text can be drawn
  std::string fontPath;
  std::unordered_map<int, TTF_Font*> fonts;  // by pixel size
  std::unordered_map<const engine::Sprite*,
                     std::pair<std::weak_ptr<const engine::Sprite>, SDL_Texture*>>
      pictures;
  bool pointerDown = false;
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  std::set<engine::GamepadButton> padHeld;
  engine::FrameImage schematicFrame;
  bool keepSchematicFrame = false;
  double frameSeconds = 1.0 / 60;  // the display's pace
  int width = 0, height = 0;
  std::shared_ptr<SdlInput> input = std::make_shared<SdlInput>();
  ScreenLayout layout;  // as last drawn: what a click lands on
  float mouseX = -1, mouseY = -1;
  std::string toast;
  double toastUntil = 0;
  size_t toastsSeen = 0;
  bool paused = false;     // a playback, held by the viewer
  bool minimised = false;  // as the window's events last said
  long framesDrawn = 0;
  std::string watchable;       // the replay the mission-end panel offers, as last drawn
  std::vector<pid_t> viewers;  // replay windows opened from here

  SDL_FRect WatchButton() const {
    Rect r = WatchReplayButton(layout, width, height);
    return {r.x, r.y, r.w, r.h};
  }

  // The replay in a window of its own: this executable again, never through a shell.
  void OpenReplay(const std::string& file) {
    std::string self = "/proc/self/exe", flag = "--replay", path = file;
    char* argv[] = {self.data(), flag.data(), path.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) == 0)
      viewers.push_back(pid);
    else
      std::fprintf(stderr, "carcombat: cannot open the replay %s\n", file.c_str());
  }
  void ReapViewers(bool wait) {
    for (auto it = viewers.begin(); it != viewers.end();)
      if (waitpid(*it, nullptr, wait ? 0 : WNOHANG) != 0)
        it = viewers.erase(it);
      else
        ++it;
  }

  struct CachedText {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    long usedAt = 0;
  };
  std::unordered_map<std::string, CachedText> texts;
  long frame = 0;

  ~Impl() override {
    ReapViewers(true);
    for (auto& [key, t] : texts) SDL_DestroyTexture(t.texture);
    for (auto& [key, p] : pictures) SDL_DestroyTexture(p.second);
    for (auto& [size, f] : fonts) TTF_CloseFont(f);
    gl.reset();  // its GL objects go while the context is still there
    for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
    if (glContext) SDL_GL_DeleteContext(glContext);
    if (font) TTF_CloseFont(font);
    if (TTF_WasInit()) TTF_Quit();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    KeepLibrariesLoaded();
    SDL_Quit();
  }

  void Fill(const SDL_FRect& r, Rgba c) override {
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer, &r);
  }
  void Outline(const SDL_FRect& r, Rgba c) override {
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_RenderDrawRectF(renderer, &r);
  }

  TTF_Font* FontAt(float px) {
    if (!font) return nullptr;
    const int size = std::clamp(static_cast<int>(std::lround(px)), 6, 160);
    auto it = fonts.find(size);
    if (it != fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontPath.c_str(), size);
    fonts.emplace(size, f);
    return f;
  }

  float Measure(const std::string& line, float px) override {
    int w = 0, h = 0;
    TTF_Font* f = FontAt(px);
    if (!f || line.empty() || TTF_SizeUTF8(f, line.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
  }

  // A quad with a colour at each corner (top-left, top-right, bottom-right, bottom-left),
  // textured when a texture is given.
  void Quad(const Rect& r, const std::array<engine::Color32, 4>& c, SDL_Texture* texture = nullptr,
            SDL_FRect uv = {0, 0, 1, 1}) {
    const SDL_FPoint at[4] = {
        {r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    const SDL_FPoint tex[4] = {
        {uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i)
      v[i] = {at[i],
              SDL_Color{c[static_cast<size_t>(i)].r, c[static_cast<size_t>(i)].g,
                        c[static_cast<size_t>(i)].b, c[static_cast<size_t>(i)].a},
              tex[i]};
    const int idx[6] = {0, 1, 2, 2, 3, 0};
    SDL_RenderGeometry(renderer, texture, v, 4, idx, 6);
  }

  SDL_Texture* PictureTexture(const engine::SpriteRef& sprite) {
    auto it = pictures.find(sprite.get());
    if (it != pictures.end() && !it->second.first.expired()) return it->second.second;
    if (it != pictures.end()) {
      SDL_DestroyTexture(it->second.second);
      pictures.erase(it);
    }
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                       sprite->width, sprite->height);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, sprite->pixels.data(), sprite->width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    pictures[sprite.get()] = {sprite, t};
    return t;
  }

  // One line in white, cached while it keeps being drawn; the corners' colours tint it.
  void DrawLine(const DrawItem& d) {
    TTF_Font* f = FontAt(d.fontPx);
    if (!f || d.text.empty()) return;
    const std::string key = d.text + '\x1f' + std::to_string(std::lround(d.fontPx));
    auto it = texts.find(key);
    if (it == texts.end()) {
      SDL_Surface* s = TTF_RenderUTF8_Blended(f, d.text.c_str(), SDL_Color{255, 255, 255, 255});
      if (!s) return;
      CachedText t;
      t.texture = SDL_CreateTextureFromSurface(renderer, s);
      t.w = s->w;
      t.h = s->h;
      SDL_FreeSurface(s);
      if (!t.texture) return;
      it = texts.emplace(key, t).first;
    }
    auto& t = it->second;
    t.usedAt = frame;
    const float w = std::min(static_cast<float>(t.w), d.rect.w);
    const float x = d.align == DrawItem::Align::Left    ? d.rect.x
                    : d.align == DrawItem::Align::Right ? d.rect.x + d.rect.w - w
                                                        : d.rect.x + (d.rect.w - w) / 2;
    const float y = d.rect.y + (d.rect.h - static_cast<float>(t.h)) / 2;
    Quad({x, y, w, static_cast<float>(t.h)}, d.corners, t.texture,
         {0, 0, w / static_cast<float>(t.w), 1});
  }

  void ForgetUnusedTexts() {
    for (auto it = texts.begin(); it != texts.end();) {
      if (frame - it->second.usedAt > 120) {
        SDL_DestroyTexture(it->second.texture);
        it = texts.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The ground and what is on it, or only the edge markers of cars off the view.
  void DrawWorld(const WorldView& view, bool edgeMarkers) {
    if (!view.any()) return;
    if (edgeMarkers) {
      for (const auto& s : view.shapes)
        if (s.edge) {
          SDL_FRect r{s.center.x - s.halfSize.x, s.center.y - s.halfSize.y, 2 * s.halfSize.x,
                      2 * s.halfSize.y};
          Fill(r, s.kind == WorldShape::Kind::Enemy ? Rgba{220, 60, 50} : Rgba{80, 140, 230});
          Outline(r, {255, 255, 255});
        }
      return;
    }
    // A 10 m grid, so the player sees the ground move under the car.
    const float step = 10 * view.pixelsPerMetre;
    const float cx = width * 0.5f, cy = height * 0.5f;
    float offX = std::fmod(cx - view.origin.x * view.pixelsPerMetre, step);
    float offY = std::fmod(cy + view.origin.y * view.pixelsPerMetre, step);
    SDL_SetRenderDrawColor(renderer, 45, 50, 56, 255);
    for (float x = offX < 0 ? offX + step : offX; x < width; x += step)
      SDL_RenderDrawLineF(renderer, x, 0, x, static_cast<float>(height));
    for (float y = offY < 0 ? offY + step : offY; y < height; y += step)
      SDL_RenderDrawLineF(renderer, 0, y, static_cast<float>(width), y);

    for (const auto& s : view.shapes) {
      if (s.edge) continue;
      switch (s.kind) {
        case WorldShape::Kind::Pickup:
          Fill({s.center.x - s.halfSize.x, s.center.y - s.halfSize.y, 2 * s.halfSize.x,
                2 * s.halfSize.y},
               {240, 210, 60});
          break;
        case WorldShape::Kind::Projectile:
          Fill({s.center.x - s.halfSize.x, s.center.y - s.halfSize.y, 2 * s.halfSize.x,
                2 * s.halfSize.y},
               {255, 150, 40});
          break;
        default: {
          Rgba c = s.kind == WorldShape::Kind::Player  ? Rgba{70, 200, 100}
                   : s.kind == WorldShape::Kind::Enemy ? Rgba{220, 60, 50}
                                                       : Rgba{80, 140, 230};
          Vec2 f = s.forward, r{-f.y, f.x};
          Vec2 a = f * s.halfSize.y, b = r * s.halfSize.x;
          Vec2 corners[4] = {s.center + a + b, s.center + a - b, s.center - a - b,
                             s.center - a + b};
          SDL_Vertex v[4];
          for (int i = 0; i < 4; ++i)
            v[i] = {SDL_FPoint{corners[i].x, corners[i].y}, SDL_Color{c.r, c.g, c.b, 255},
                    SDL_FPoint{0, 0}};
          const int idx[6] = {0, 1, 2, 2, 3, 0};
          SDL_RenderGeometry(renderer, nullptr, v, 4, idx, 6);
          // The nose, so the heading reads at a glance.
          Vec2 nose = s.center + a * 0.75f;
          Fill({nose.x - 2, nose.y - 2, 4, 4}, {255, 255, 255});
          break;
        }
      }
    }
  }

  void Draw(const DrawItem& d) override {
    switch (d.kind) {
      case DrawItem::Kind::Fill:
        Quad(d.rect, d.corners);
        break;
      case DrawItem::Kind::Frame: {
        const Rect& r = d.rect;
        const float t = std::min({d.thickness, r.w / 2, r.h / 2});
        for (const Rect& edge :
             {Rect{r.x, r.y, r.w, t}, Rect{r.x, r.y + r.h - t, r.w, t},
              Rect{r.x, r.y + t, t, r.h - 2 * t}, Rect{r.x + r.w - t, r.y + t, t, r.h - 2 * t}})
          Quad(edge, d.corners);
        break;
      }
      case DrawItem::Kind::Image:
        if (SDL_Texture* t = PictureTexture(d.sprite)) Quad(d.rect, d.corners, t);
        break;
      case DrawItem::Kind::Text:
        DrawLine(d);
        break;
    }
  }

  void DrawInterface(Painter& p) {
    for (const auto& d : layout.draws) p.Draw(d);
    DrawReplayControls(p);
  }

  // A line of the host's own, centred in its rectangle.
  static void HostText(Painter& p, const std::string& text, const SDL_FRect& r, Rgba c) {
    DrawItem t;
    t.kind = DrawItem::Kind::Text;
    t.rect = {r.x, r.y, r.w, r.h};
    t.text = text;
    t.fontPx = std::min(24.0f, r.h * 0.6f);
    t.corners.fill(engine::Color32{c.r, c.g, c.b, c.a});
    p.Draw(t);
  }

  // The host's own: the mission-end panel's "Watch replay", and a playback's caption.
  void DrawReplayControls(Painter& p) {
    SDL_FRect r = WatchButton();
    watchable = options.watchReplay && r.w > 0 ? options.watchReplay() : std::string();
    if (!watchable.empty()) {
      bool hover = mouseX >= r.x && mouseX < r.x + r.w && mouseY >= r.y && mouseY < r.y + r.h;
      p.Fill(r, hover ? Rgba{150, 110, 40, 240} : Rgba{120, 85, 30, 230});
      p.Outline(r, {240, 210, 150});
      HostText(p, "Watch replay", r, {255, 255, 255, 255});
    }
    if (options.replayOver)
      HostText(p, paused ? "REPLAY - paused (Space resumes)" : "REPLAY - Space pauses",
               {0, 8, static_cast<float>(width), 32}, {255, 220, 90, 255});
  }

  void Draw(engine::World& world) {
    ++frame;
    ++framesDrawn;
    LayoutExtras extras;
    if (SDL_GetTicks64() / 1000.0 < toastUntil) extras.toast = toast;
    extras.pointerX = mouseX;
    extras.pointerY = mouseY;
    extras.pointerDown = pointerDown;
    // Text is measured with what will draw it.
    if (gl)
      extras.measure = [this](const std::string& line, float px) {
        return gl->canvas().Measure(line, px);
      };
    else if (font)
      extras.measure = [this](const std::string& line, float px) { return Measure(line, px); };
    layout = LayOutInterface(world, width, height, extras);
    if (gl) {
      DrawGl(world);
      return;
    }
    if (!renderer) return;  // the GL context was lost: nothing to draw with
    SDL_SetRenderDrawColor(renderer, 28, 30, 34, 255);
    SDL_RenderClear(renderer);
    WorldView view = LayOutWorld(world, width, height);
    DrawWorld(view, false);
    DrawInterface(*this);
    DrawWorld(view, true);  // markers of cars off the view stay visible over banners
    if (keepSchematicFrame) {
      schematicFrame.width = width;
      schematicFrame.height = height;
      schematicFrame.rgba.resize(static_cast<size_t>(width) * height * 4);
      if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888,
                               schematicFrame.rgba.data(), width * 4) != 0)
        schematicFrame = {};
    }
    SDL_RenderPresent(renderer);
    ForgetUnusedTexts();
  }

  void DrawGl(engine::World& world) {
    gl->BeginFrame(width, height);
    gl->DrawWorld(world);
    GlPainter painter(gl->canvas());
    DrawInterface(painter);
    gl->EndFrame();
    gl->Present(width, height);
    SDL_GL_SwapWindow(window);
    if (gl->ContextLost()) {
      std::fprintf(stderr, "carcombat: the GL context was lost; the game goes on undrawn\n");
      gl.reset();
      glDrawingLost = true;
    }
  }
  bool glDrawingLost = false;

  // The pads' state as the game reads it, after this frame's events.
  void ReadPads(engine::World& world) {
    auto& in = input->state;
    std::set<engine::GamepadButton> held;
    float axes[4] = {0, 0, 0, 0};
    for (auto& [id, pad] : pads) {
      for (auto [sdl, ours] : kPadButtons)
        if (SDL_GameControllerGetButton(pad, sdl)) held.insert(ours);
      const float v[4] = {
          StickValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)),
          -StickValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)),
          std::max(0.0f,
                   StickValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT))),
          std::max(0.0f,
                   StickValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)))};
      // The pad pushed furthest wins each axis.
      for (int i = 0; i < 4; ++i)
        if (std::fabs(v[i]) > std::fabs(axes[i])) axes[i] = v[i];
    }
    in.SetPadsConnected(static_cast<int>(pads.size()));
    in.SetPadAxes(axes[0], axes[1], axes[2], axes[3]);
    for (auto b : padHeld)
      if (!held.contains(b)) {
        in.ReleasePad(b);
        for (auto& press : kPadPresses)
          if (press.button == b && press.onUp) PressNamed(world, press.onUp);
      }
    for (auto b : held)
      if (!padHeld.contains(b)) {
        in.PressPad(b);
        for (auto& press : kPadPresses)
          if (press.button == b && press.onDown) PressNamed(world, press.onDown);
      }
    padHeld = std::move(held);
  }

  // Presses an interface button by its object's name when the player could press it now;
  // false when no such button can be pressed.
  bool PressNamed(engine::World& world, const std::string& name) {
    for (const auto& box : layout.boxes)
      if (box.usable && box.control && box.control->gameObject().name == name)
        if (auto* b = dynamic_cast<engine::Button*>(box.control.get())) {
          engine::PressByPlayer(*b);  // as a click would, so a recording sees it
          return true;
        }
    (void)world;
    return false;
  }

  // The options' held keys and buttons, pressed again after events that may have let them go,
  // and let go once their time is over.
  std::vector<bool> holding;
  void Hold(double runSeconds) {
    holding.resize(options.holds.size());
    for (size_t i = 0; i < options.holds.size(); ++i) {
      const auto& h = options.holds[i];
      const bool now = runSeconds + 1e-9 >= h.from && runSeconds < h.to;
      if (now && h.key) input->state.Press(*h.key);
      if (now && !h.key) input->state.PressButton(h.button);
      if (!now && holding[i] && h.key) input->state.Release(*h.key);
      if (!now && holding[i] && !h.key) input->state.ReleaseButton(h.button);
      holding[i] = now;
    }
  }

  std::vector<WindowOptions::Press> pressesDue;  // not made yet
  void PressWhenDue(engine::World& world, double runSeconds) {
    for (auto it = pressesDue.begin(); it != pressesDue.end();)
      if (runSeconds + 1e-9 >= it->seconds && PressNamed(world, it->name)) {
        std::printf("pressed %s at %.2f s\n", it->name.c_str(), runSeconds);
        it = pressesDue.erase(it);
      } else {
        ++it;
      }
  }

  void PadAdded(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (pads.contains(id)) {
      SDL_GameControllerClose(pad);
      return;
    }
    pads[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    std::printf("gamepad connected: %s\n", name ? name : "unnamed");
  }

  void PadRemoved(SDL_JoystickID id) {
    auto it = pads.find(id);
    if (it == pads.end()) return;
    SDL_GameControllerClose(it->second);
    pads.erase(it);
    std::printf("gamepad disconnected\n");
  }

  void WatchToasts(engine::World& world) {
    auto* device = dynamic_cast<engine::BasicDevice*>(world.Service<engine::DeviceService>());
    if (!device || device->toasts().size() == toastsSeen) return;
    toastsSeen = device->toasts().size();
    const auto& last = device->toasts().back();
    toast = last.text;
    toastUntil = SDL_GetTicks64() / 1000.0 +
                 (last.length == engine::ToastLength::Long ? 2 * kToastSeconds : kToastSeconds);
  }

  void Resized(engine::World& world) {
    if (renderer)
      SDL_GetRendererOutputSize(renderer, &width, &height);
    else
      SDL_GL_GetDrawableSize(window, &width, &height);
    // A window squeezed to nothing still has a pixel to draw.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (auto* device = dynamic_cast<engine::BasicDevice*>(world.Service<engine::DeviceService>()))
      device->SetScreenSize(width, height);
  }

  // False when the player closed the window.
  bool HandleEvents(engine::World& world) {
    auto& in = input->state;
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          open = false;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Resized(world);
          // Keys let go while another window has the focus would otherwise stay held. Pads
          // are not the window's: SDL keeps their state (and holds back new presses) while
          // the focus is away, so a button still held is not pressed a second time.
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) in.ReleaseKeysAndButtons();
          if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised = true;
          if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
              e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
            minimised = false;
          break;
        case SDL_KEYDOWN:
          if (options.replayOver) {
            // A playback feeds the recorded keys; the viewer's only pause it.
            auto key = e.key.keysym.sym;
            if ((key == SDLK_SPACE || key == SDLK_p) && !e.key.repeat) paused = !paused;
            break;
          }
          if (auto k = MapKey(e.key.keysym.sym); k && !e.key.repeat) in.Press(*k);
          break;
        case SDL_KEYUP:
          if (auto k = MapKey(e.key.keysym.sym)) in.Release(*k);
          break;
        case SDL_MOUSEMOTION:
          mouseX = static_cast<float>(e.motion.x);
          mouseY = static_cast<float>(e.motion.y);
          in.SetPointer({mouseX, height - mouseY});
          break;
        case SDL_MOUSEBUTTONDOWN: {
          if (e.button.button == SDL_BUTTON_LEFT) pointerDown = true;
          mouseX = static_cast<float>(e.button.x);
          mouseY = static_cast<float>(e.button.y);
          in.SetPointer({mouseX, height - mouseY});
          if (options.replayOver) break;
          if (SDL_FRect r = WatchButton();
              !watchable.empty() && e.button.button == SDL_BUTTON_LEFT && mouseX >= r.x &&
              mouseX < r.x + r.w && mouseY >= r.y && mouseY < r.y + r.h) {
            OpenReplay(watchable);
            break;
          }
          // A press on the interface is the interface's; anywhere else it is the pointer's.
          if (e.button.button == SDL_BUTTON_LEFT && layout.TakesPressAt(mouseX, mouseY)) {
            PressAt(layout, mouseX, mouseY);
            break;
          }
          if (auto k = MapMouseButton(e.button.button)) in.Press(*k);
          break;
        }
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT) pointerDown = false;
          if (auto k = MapMouseButton(e.button.button)) in.Release(*k);
          break;
        case SDL_CONTROLLERDEVICEADDED:
          PadAdded(e.cdevice.which);
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          PadRemoved(e.cdevice.which);
          break;
        default:
          break;
      }
    }
    ReadPads(world);
    return open;
  }

  // A window with a GL 3.3 core context and the backend on it; false, with why, when not.
  bool OpenGl(std::string& why) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window =
        SDL_CreateWindow("carcombat", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL);
    if (!window) {
      why = SDL_GetError();
      return false;
    }
    // A context that reports a driver reset, so a lost context is noticed (without one the
    // driver never says); where the driver cannot make such a context, an ordinary one.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
    glContext = SDL_GL_CreateContext(window);
    if (!glContext) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
      glContext = SDL_GL_CreateContext(window);
    }
    if (!glContext) {
      why = SDL_GetError();
      SDL_DestroyWindow(window);
      window = nullptr;
      return false;
    }
    SDL_GL_SetSwapInterval(1);
    gl = render::Renderer::Create(why);
    if (!gl) {
      SDL_GL_DeleteContext(glContext);
      glContext = nullptr;
      SDL_DestroyWindow(window);
      window = nullptr;
      return false;
    }
    return true;
  }
};

namespace {

// Hands the game's screen capture the frame last drawn.
class WindowFrames : public engine::FrameSource {
 public:
  explicit WindowFrames(WindowHost& host) : host_(host) {}
  engine::FrameImage CurrentFrame() override { return host_.LastFrame(); }

 private:
  WindowHost& host_;
};

}  // namespace

WindowHost::WindowHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowHost::~WindowHost() = default;

std::unique_ptr<WindowHost> WindowHost::Open(const WindowOptions& options, std::string& why) {
  // Only the display the environment names: left to itself SDL falls back to its offscreen
  // driver when that display does not answer, and the game would run in a window nobody sees.
  std::string drivers, named;
  const std::string videoDriver = EnvValue("SDL_VIDEODRIVER");
  if (videoDriver.empty()) {
    for (auto [var, driver] : {std::pair{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}})
      if (std::string v = EnvValue(var); !v.empty()) {
        drivers += (drivers.empty() ? "" : ",") + std::string(driver);
        named += (named.empty() ? "" : " or ") + std::string(var) + "=" + v;
      }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = named.empty() ? SDL_GetError() : "no display answers at " + named;
    SDL_Quit();
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->keepSchematicFrame = options.keepFrames;
  static const bool sayOnExit = std::atexit(SayIfTheDisplayWentAway) == 0;
  (void)sayOnExit;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    std::fprintf(stderr, "carcombat: no gamepads (%s)\n", SDL_GetError());
  std::string glWhy;
  if (!options.debugView && !impl->OpenGl(glWhy))
    std::fprintf(stderr, "carcombat: no GL context (%s); drawing the schematic view\n",
                 glWhy.c_str());
  if (!impl->window) {
    impl->window = SDL_CreateWindow("carcombat", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.width, options.height, SDL_WINDOW_RESIZABLE);
    if (!impl->window) {
      why = SDL_GetError();
      return nullptr;
    }
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!impl->renderer)
      impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
      why = SDL_GetError();
      return nullptr;
    }
    SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);
    if (TTF_Init() == 0) {
      for (const char* path : kFontPaths)
        if (std::filesystem::exists(path) && (impl->font = TTF_OpenFont(path, 15))) {
          impl->fontPath = path;
          break;
        }
    }
    if (!impl->font)
      std::fprintf(stderr, "carcombat: DejaVu Sans not found; drawing boxes without text\n");
  }
  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(impl->window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    impl->frameSeconds = 1.0 / mode.refresh_rate;
  return std::unique_ptr<WindowHost>(new WindowHost(std::move(impl)));
}

engine::FrameImage WindowHost::LastFrame() {
  auto& d = *impl_;
  if (d.gl) return d.gl->ReadFrame();
  d.keepSchematicFrame = true;  // from now on the schematic view keeps what it drew
  return d.schematicFrame;
}

bool WindowHost::drawsWithGl() const {
  return impl_->gl != nullptr;
}

std::vector<std::string> WindowHost::pressesMissed() const {
  std::vector<std::string> out;
  for (const auto& p : impl_->pressesDue) out.push_back(p.name);
  return out;
}

long WindowHost::framesDrawn() const {
  return impl_->framesDrawn;
}

long WindowHost::Run(engine::World& world, const std::function<void()>& afterFrame) {
  auto& d = *impl_;
  engine::InputSystem::Install(world, d.input);
  engine::ScreenCapture::SetFrameSource(world, std::make_shared<WindowFrames>(*this));
  world.guiPass = true;
  inWindowRun = true;
  d.Resized(world);
  d.minimised = SDL_GetWindowFlags(d.window) & SDL_WINDOW_MINIMIZED;
  d.pressesDue = d.options.presses;

  // The run's own clock: it goes on while the game is paused or slowed (pause and mission-end
  // panels stop game time), so a run still ends and its presses still come.
  const double start = world.unscaledTime();
  const Uint64 freq = SDL_GetPerformanceFrequency();
  Uint64 last = SDL_GetPerformanceCounter();
  long frames = 0;
  while (d.HandleEvents(world)) {
    if (engine::Device::Current().quitRequested()) break;
    if (d.options.frames > 0 && frames >= d.options.frames) break;
    if (d.options.seconds && world.unscaledTime() - start + 1e-9 >= *d.options.seconds) break;

    if (d.options.replayOver && d.options.replayOver()) break;
    d.ReapViewers(false);

    if (d.options.replayCatchingUp && d.options.replayCatchingUp()) {
      // The recorded step is fed whatever is passed here; show a frame now and then.
      render::SyncCameras(world, d.width, d.height);
      world.Frame(0);
      ++frames;
      if (afterFrame) afterFrame();
      if (frames % 240 == 0) d.Draw(world);
      last = SDL_GetPerformanceCounter();
      continue;
    }
    Uint64 now = SDL_GetPerformanceCounter();
    if (!d.paused) {
      d.Hold(world.unscaledTime() - start);
      d.PressWhenDue(world, world.unscaledTime() - start);
      // Game code projecting points this frame sees the size the frame is drawn at.
      render::SyncCameras(world, d.width, d.height);
      // The world clamps a long stall (a dragged window, a breakpoint) to its largest step.
      world.Frame(d.options.fixedStep > 0
                      ? d.options.fixedStep
                      : static_cast<float>(static_cast<double>(now - last) / freq));
      ++frames;
      if (afterFrame) afterFrame();
      if (d.options.done && d.options.done()) {
        d.Draw(world);  // the frame the run ends on is the one shown
        break;
      }
    }
    last = now;
    d.WatchToasts(world);
    // A minimised window shows nothing: the game goes on without drawing.
    if (!d.minimised) d.Draw(world);
    // Presenting waits for the display where the driver can; where it cannot (software and
    // dummy drivers) wait out the rest of the display's frame here.
    double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
    if (spent < d.frameSeconds) SDL_Delay(static_cast<Uint32>((d.frameSeconds - spent) * 1000));
  }
  world.guiPass = false;
  inWindowRun = false;
  engine::ScreenCapture::SetFrameSource(world, nullptr);
  return frames;
}

}  // namespace host
