#pragma once
// The window host: an SDL window that runs the world's frames at the display's pace, feeds the
// player's keys, pointer and gamepads to the game, and draws the 3D world through the GL
// backend (render/) with the interface laid over it (see screen_layout.h). Clicking a laid-out
// box presses it. Without a GL context, or when asked, it draws the schematic top-down view.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/screen_capture.h"

namespace engine {
class World;
}

namespace host {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  // Closes by itself after this many frames when above 0 (checks without a player).
  long frames = 0;
  // Closes by itself after this many seconds of the run, when set; the run's clock goes on
  // while the game is paused.
  std::optional<double> seconds;
  // Set for a playback: it runs at the recorded pace and Space or P pauses it; the player's keys
  // and clicks do not reach the game; the window closes once this says the playback is over.
  std::function<bool()> replayOver;
  // While this says so, a playback runs its frames as fast as it can, unseen.
  std::function<bool()> replayCatchingUp;
  // The replay a mission-end panel offers now ("Watch replay"), empty for none. Pressing it
  // opens the replay in a window of its own.
  std::function<std::string()> watchReplay;
  // The schematic top-down view instead of the 3D world (for developers).
  bool debugView = false;
  // Keeps every frame the schematic view draws, so LastFrame has one (screenshots).
  bool keepFrames = false;
  // Each frame a step of this many game seconds instead of the real time since the last one,
  // when above 0: a run with the same seed and input then repeats (screenshots).
  float fixedStep = 0;
  // Keys (or, without one, virtual buttons) held from one time of the run to another,
  // whatever the player does.
  struct Hold {
    std::optional<engine::KeyCode> key;
    std::string button;
    double from = 0, to = 1e9;
  };
  std::vector<Hold> holds;
  // Interface buttons pressed by their object's name, each at the first frame at or after its
  // time (from the start of the run) where the player could press it.
  struct Press {
    std::string name;
    double seconds = 0;
  };
  std::vector<Press> presses;
  // The run ends once this says so, checked after each frame.
  std::function<bool()> done;
};

// Why no window can be tried here (no display to show it on), or empty when one may be. A
// named SDL video driver counts as a display, so the dummy driver runs the window host in checks.
std::string DisplayMissing();

class WindowHost {
 public:
  // Opens the window; null, with SDL's reason in why, when it cannot.
  static std::unique_ptr<WindowHost> Open(const WindowOptions& options, std::string& why);
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Installs the window's input on the world and runs frames until the window is closed, the
  // device asks to quit or a limit of the options is reached; afterFrame is called after every
  // frame, before drawing. Returns the frames run.
  long Run(engine::World& world, const std::function<void()>& afterFrame = {});
  // The last frame drawn, RGBA rows from the top; empty before the first or without drawing.
  engine::FrameImage LastFrame();
  // True while the 3D world is drawn through GL (not the schematic view, context not lost).
  bool drawsWithGl() const;
  // The presses of the options that could not be made before the run ended.
  std::vector<std::string> pressesMissed() const;
  // Frames drawn so far (a minimised window runs frames without drawing them).
  long framesDrawn() const;

 private:
  struct Impl;
  explicit WindowHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
