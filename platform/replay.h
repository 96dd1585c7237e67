#pragma once
// Recording a run and playing it back exactly. The recorder stands between the game and
// everything outside it that can change a run - the input the frames read, the player's presses
// of controls, HTTP and ping results and when they arrive, the wall clock of the daily rewards,
// each frame's real step - and writes it all down with digests of the game's state. A player
// feeds the same back to a world started from the same profile and checks the digests.
//
// Both hook in before anything reaches outside (right after the HTTP and ping services are
// installed) and before the first frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/replay_file.h"
#include "platform/routine.h"
#include "platform/world.h"

namespace engine {
class Selectable;
}

namespace engine::replay {

// The digest's values, one per part the header names; made by the host, which knows the game.
using DigestFn = std::function<Digest()>;

class Recorder : public World::FrameWatcher {
 public:
  // Starts recording the world into file (in memory only when the path is empty); null, with
  // why, when the file cannot be made. A digest is taken every digestSeconds of real
  // (unscaled) time and at the end.
  static std::unique_ptr<Recorder> Start(World& world, const std::filesystem::path& file,
                                         Header header, DigestFn digest, double digestSeconds,
                                         std::string& why);
  ~Recorder() override;

  // Writes the last frame with a final digest and the end marker; false when writing failed.
  bool Finish();
  size_t bytesWritten() const;
  // Writes a whole replay of the run up to now to file (the last frame with a digest); the
  // recording goes on. False, with why, when it cannot be written.
  bool SaveSoFar(const std::filesystem::path& file, uint32_t watchFrom, std::string& why);
  long frames() const { return frames_; }

  float FrameStarting(float realDelta) override;
  void FrameEnded() override;
  void WorldGone() override { world_ = nullptr; }

  // Called by the wrappers.
  void Add(const Event& event);
  void Sampled(const InputSample& sample);
  struct Wrappers;

 private:
  Recorder() = default;
  void Flush(bool last);

  World* world_ = nullptr;
  std::unique_ptr<Writer> writer_;
  DigestFn digest_;
  double digestSeconds_ = 2;
  double nextDigest_ = 0;
  bool inFrame_ = false;
  std::vector<Event> before_;  // between frames, for the next one
  Frame current_;
  std::optional<InputSample> sample_;
  // The frame before the current one, written once the next one starts (the last one gets the
  // final digest).
  std::optional<Frame> held_;
  std::optional<InputSample> heldSample_;
  long frames_ = 0;
  bool finished_ = false;
  std::shared_ptr<Wrappers> wrappers_;
};

struct Divergence {
  long frame = 0;    // counted from 0, the first frame recorded
  double time = 0;   // game time at that frame
  std::string what;  // the digest part that differed, or the input that could not be fed
  std::string recorded, replayed;  // the part's values, as bytes
  size_t part = SIZE_MAX;          // index into the header's digest parts, when a part
};

class Player : public World::FrameWatcher {
 public:
  // Feeds replay to the world from its first frame; digest checks each recorded digest.
  static std::unique_ptr<Player> Start(World& world, Replay replay, DigestFn digest);
  ~Player() override;

  // The presses the recorded host made from inside a frame came from its own sequence; this
  // starts one in the same place to make them at the same moment.
  void StartPressSequence(World& world);

  const Header& header() const { return replay_.header; }
  // Every recorded frame has run.
  bool finished() const;
  // The next frame is one the header says to run without showing.
  bool catchingUp() const { return index_ + 1 < static_cast<long>(replay_.header.watchFrom); }
  long framesPlayed() const { return played_; }
  long frameCount() const { return static_cast<long>(replay_.frames.size()); }
  const std::optional<Divergence>& divergence() const { return divergence_; }

  float FrameStarting(float realDelta) override;
  void FrameEnded() override;
  void WorldGone() override { world_ = nullptr; }

  // Called by the feeding services.
  InputSample SampleNow();
  void Diverge(std::string what);
  struct Feeds;

 private:
  Player() = default;
  void Presses(Press::When when);
  Routine PressSequence();

  World* world_ = nullptr;
  Replay replay_;
  DigestFn digest_;
  long index_ = -1;  // the frame running or last run
  long played_ = 0;
  bool inFrame_ = false;
  std::optional<Divergence> divergence_;
  RoutineHandle sequence_;
  std::shared_ptr<Feeds> feeds_;
};

// The path of names from the root to the control's object, and its place among the active
// controls with that path; how a recording names what was pressed.
std::string ControlPath(const Selectable& control);
Selectable* FindControl(World& world, const std::string& path, uint32_t ordinal);

}  // namespace engine::replay
