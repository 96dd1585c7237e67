#pragma once
// --record FILE and --replay FILE for the host: what the game's digest holds, where a replay
// runs (a temporary data directory holding the recorded profile, so the player's own is never
// touched), and the line that says how a playback went.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/replay.h"

namespace engine {
class World;
}

namespace host {

// The game's state as a digest: scene, game time, the player car's position and health, coins,
// kills and every profile value.
engine::replay::Digest GameDigest();
const std::vector<std::string>& GameDigestParts();
// A part's bytes as a person reads them.
std::string DescribeDigestPart(const std::string& part, const std::string& bytes);

// The profile and the data directory's other small files, as a recording's header holds them.
void SnapshotProfile(engine::World& world, const std::filesystem::path& dataDir,
                     engine::replay::Header& header);

// Where the replay of a mission that just ended goes: a new numbered file in dir, after the
// oldest were removed so that at most keep remain with it. Empty when dir cannot be made.
std::filesystem::path NextMissionReplay(const std::filesystem::path& dir, size_t keep);
constexpr size_t kMissionReplaysKept = 10;

class ReplaySession {
 public:
  ReplaySession() = default;
  ~ReplaySession();  // removes a playback's temporary data directory
  ReplaySession(const ReplaySession&) = delete;
  ReplaySession& operator=(const ReplaySession&) = delete;

  // Reads the file and makes the temporary data directory; false after one line saying why.
  bool LoadReplay(const std::filesystem::path& file);
  const engine::replay::Header& header() const { return replay_->header; }
  const std::filesystem::path& replayDataDir() const { return tempDir_; }
  bool replaying() const { return replay_.has_value() || player_ != nullptr; }

  void RecordTo(std::filesystem::path file, engine::replay::HostKind host, std::string scene);
  bool recording() const { return !recordFile_.empty(); }
  // In the window: the run is recorded (in memory unless --record) and each mission's end keeps
  // a replay of the run up to then in dir, the last kMissionReplaysKept of them. scene is the
  // one the run was asked to go to after the splash, as for RecordTo.
  void KeepMissions(std::filesystem::path dir, std::string scene);
  // After each frame: a mission-end panel coming up saves that mission's replay.
  void AfterFrame(engine::World& world);
  // The replay of the mission that has just ended, while its panel is up; empty otherwise.
  const std::string& MissionToWatch() const { return watch_; }

  // Where the host's services meet the outside: wraps them before anything is fetched. False
  // (after one line) when the recording cannot be made.
  bool Attach(engine::World& world, const std::filesystem::path& dataDir, uint32_t seed);
  // Where the headless player would start: a playback of its run makes its presses from here.
  void PlayerStarting(engine::World& world);
  // True once a playback has played every frame or gone its own way.
  bool Over() const;
  // A window playback of a mission runs the frames before the mission unseen.
  bool CatchingUp() const { return player_ && player_->catchingUp(); }

  // Ends the recording or the playback and prints how it went (when report); the process's
  // exit status.
  int Finish(engine::World& world, bool report = true);

 private:
  std::optional<engine::replay::Replay> replay_;
  std::filesystem::path tempDir_;
  std::unique_ptr<engine::replay::Player> player_;
  std::filesystem::path recordFile_;
  engine::replay::HostKind recordHost_ = engine::replay::HostKind::Headless;
  std::string recordScene_;
  std::unique_ptr<engine::replay::Recorder> recorder_;
  std::filesystem::path missionsDir_;
  bool missionEnded_ = false;
  bool inMission_ = false;
  uint32_t missionFrom_ = 0;
  std::string watch_;
};

}  // namespace host
