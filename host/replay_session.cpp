/*
 * Ties a run to a recorder or a player: Attach starts at most one of them, and Finish turns its
 * outcome into an exit status. A recording carries the profile values and small data files the run
 * began with, and LoadReplay rebuilds them in a temporary directory that the destructor deletes.
 * Both sides are given GameDigest, so recorded and replayed state can be compared part by part.
 * LoadReplay, RecordTo and KeepMissions only prepare and so must come before Attach;
 * PlayerStarting, AfterFrame and Finish work on what Attach started.
 */
#include "host/replay_session.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "mission/game_state_handler.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/weapon_kit.h"

#ifndef CARCOMBAT_GAME_VERSION
#define CARCOMBAT_GAME_VERSION "unknown"
#endif

namespace host {

namespace {

namespace fs = std::filesystem;
using engine::replay::Digest;

// Files of the data directory a recording carries: the caches the game keeps there. The profile
// travels as values, and nothing large is copied.
constexpr uintmax_t kMaxDataFile = 256 * 1024;

// The raw memory of v, in this machine's byte order. T must be trivially copyable, and Value with
// the same T turns the bytes back.
template <class T>
std::string Bytes(const T& v) {
  std::string s(sizeof v, '\0');
  std::memcpy(s.data(), &v, sizeof v);
  return s;
}

template <class T>
std::optional<T> Value(const std::string& bytes) {
  // A part of another size was not written as a T; refusing it keeps memcpy inside the string.
  if (bytes.size() != sizeof(T)) return std::nullopt;
  T v;
  std::memcpy(&v, bytes.data(), sizeof v);
  return v;
}

// One number for the whole profile, so a digest stays small however many keys there are. It
// depends on the order in which Keys() gives them.
uint64_t ProfileHash() {
  auto& prefs = engine::CurrentPrefs();
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&h](const void* data, size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  for (const auto& key : prefs.Keys()) {
    // The terminating zero is mixed in too, so that the end of a key cannot run into the bytes
    // that follow it.
    mix(key.data(), key.size() + 1);
    auto v = prefs.Read(key);
    if (!v) continue;
    // The type goes in before the value: an int and a float with the same four bytes then hash
    // differently.
    uint8_t type = static_cast<uint8_t>(v->index());
    mix(&type, 1);
    if (auto* i = std::get_if<int32_t>(&*v)) mix(i, sizeof *i);
    if (auto* f = std::get_if<float>(&*v)) mix(f, sizeof *f);
    if (auto* s = std::get_if<std::string>(&*v)) mix(s->data(), s->size() + 1);
  }
  return h;
}

bool IsProfileFile(const std::string& name) {
  // The prefix also covers files SQLite may put beside the database, such as "profile.db-wal".
  // Lock files belong to a running process, not to the saved state.
  return name.rfind("profile.db", 0) == 0 || name.ends_with(".lock");
}

}  // namespace

// The names go into the recording's header. Their order must be that of the pushes in GameDigest,
// because a difference is reported by index.
const std::vector<std::string>& GameDigestParts() {
  static const std::vector<std::string> kParts = {
      "scene", "time", "player position", "player health", "coins", "kills", "profile"};
  return kParts;
}

// Adds one entry for each name in GameDigestParts, an empty one where the object is missing.
// Leaving an entry out instead would shift the later parts under the wrong names.
Digest GameDigest() {
  auto& world = engine::World::Get();
  Digest d;
  d.parts.push_back(world.ActiveScene().name);
  d.parts.push_back(Bytes(world.time()));
  auto players = world.FindWithTag("Player");
  engine::GameObject* player = players.empty() ? nullptr : players.front();
  if (player) {
    engine::Vec3 p = player->transform().position();
    float xyz[3] = {p.x, p.y, p.z};
    d.parts.push_back(Bytes(xyz));
  } else {
    d.parts.emplace_back();
  }
  auto* damage = player ? player->GetComponent<engine::Damage>() : nullptr;
  d.parts.push_back(damage ? Bytes(int32_t{damage->hitPoints}) : std::string());
  d.parts.push_back(Bytes(engine::PlayerPrefs::GetInt("Coins", 0)));
  // Looked up without registering anything: taking a digest must not change the game.
  auto* state = world.FindObjectOfType<game::GameStateHandler>();
  d.parts.push_back(state ? Bytes(int32_t{state->enemiesKilled}) : std::string());
  d.parts.push_back(Bytes(ProfileHash()));
  return d;
}

// Turns one part back into text for the divergence message, choosing the type by the part's name.
// It must follow what GameDigest packs: a part whose size does not fit its type is shown only as
// its length, so five bytes of "coins" read "5 bytes".
std::string DescribeDigestPart(const std::string& part, const std::string& bytes) {
  char buf[96];
  if (bytes.empty()) return part == "scene" ? "no scene" : "none";
  if (part == "scene") return bytes;
  if (part == "time") {
    if (auto t = Value<double>(bytes)) {
      std::snprintf(buf, sizeof buf, "%.6f s", *t);
      return buf;
    }
  } else if (part == "player position") {
    if (auto p = Value<std::array<float, 3>>(bytes)) {
      std::snprintf(buf, sizeof buf, "(%.4f, %.4f, %.4f)", (*p)[0], (*p)[1], (*p)[2]);
      return buf;
    }
  } else if (part == "profile") {
    if (auto h = Value<uint64_t>(bytes)) {
      std::snprintf(buf, sizeof buf, "values hashing to %016" PRIx64, *h);
      return buf;
    }
  } else if (auto i = Value<int32_t>(bytes)) {
    return std::to_string(*i);
  }
  return std::to_string(bytes.size()) + " bytes";
}

// Fills the header with the state a playback has to start from, so it must run before the game
// changes anything. Without a data directory the profile values still go in, but no files do.
void SnapshotProfile(engine::World& world, const fs::path& dataDir,
                     engine::replay::Header& header) {
  auto& prefs = world.Prefs();
  for (const auto& key : prefs.Keys())
    if (auto v = prefs.Read(key)) header.profile.push_back({key, *v});
  std::error_code ec;
  if (dataDir.empty()) return;
  std::vector<fs::path> files;
  // Only the top level is read, so the replays directory below it is left out. An unreadable
  // directory gives no files, and a file whose size cannot be read reports the largest possible
  // size and fails the limit.
  for (const auto& entry : fs::directory_iterator(dataDir, ec))
    if (entry.is_regular_file(ec) && !IsProfileFile(entry.path().filename().string()) &&
        entry.file_size(ec) <= kMaxDataFile)
      files.push_back(entry.path());
  // Directory order is unspecified; sorting gives the same files the same order in each recording.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) continue;
    header.files.push_back({file.filename().string(), std::move(bytes)});
  }
}

// Gives the path for the next mission replay and first deletes the oldest ones to make room for
// it. The file itself is not created. An empty path means there is no usable directory.
fs::path NextMissionReplay(const fs::path& dir, size_t keep) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return {};
  // mission-000042.ccr: the number orders them, oldest first.
  std::vector<std::pair<long, fs::path>> kept;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    long n = 0;
    // 18 is "mission-" (8) plus six digits plus ".ccr" (4). Files with other names are neither
    // counted nor deleted.
    if (name.size() == 18 && name.rfind("mission-", 0) == 0 && name.ends_with(".ccr") &&
        std::sscanf(name.c_str() + 8, "%6ld", &n) == 1)
      kept.emplace_back(n, entry.path());
  }
  std::sort(kept.begin(), kept.end());
  const long next = kept.empty() ? 1 : kept.back().first + 1;
  // Leaves keep - 1 files, so that the new one makes keep. With keep 3 and numbers 4, 5, 6 and 7,
  // i = 0 and 1 remove 4 and 5, and the new file is number 8. A keep of 0 deletes nothing.
  for (size_t i = 0; i + keep <= kept.size() && keep > 0; ++i) fs::remove(kept[i].second, ec);
  char name[32];
  std::snprintf(name, sizeof name, "mission-%06ld.ccr", next % 1000000);
  return dir / name;
}

// ---- ReplaySession

ReplaySession::~ReplaySession() {
  // Members are destroyed only after this body, so the resets end the player and the recorder
  // before the directory goes.
  player_.reset();
  recorder_.reset();
  std::error_code ec;
  if (!tempDir_.empty()) fs::remove_all(tempDir_, ec);
}

// Reads the recording and lays out its profile and files as a data directory of its own, so that
// playback leaves the user's profile alone. On false the reason has been printed.
bool ReplaySession::LoadReplay(const fs::path& file) {
  std::string error;
  replay_ = engine::replay::ReadFile(file, error);
  if (!replay_) {
    std::fprintf(stderr, "carcombat: cannot replay %s: %s\n", file.c_str(), error.c_str());
    return false;
  }
  // A different version is only mentioned; the playback goes on, and the digests show whether it
  // still matches.
  if (replay_->header.gameVersion != CARCOMBAT_GAME_VERSION)
    std::printf("replay: recorded by game version %s; this is %s\n",
                replay_->header.gameVersion.c_str(), CARCOMBAT_GAME_VERSION);
  std::string tmpl = (fs::temp_directory_path() / "carcombat_replay_XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so tmpl holds the real path afterwards.
  if (!mkdtemp(tmpl.data())) {
    std::fprintf(stderr, "carcombat: cannot replay %s: no temporary directory: %s\n", file.c_str(),
                 std::strerror(errno));
    return false;
  }
  tempDir_ = tmpl;
  {
    // The inner block lets go of this store before the run opens the same database.
    auto store = engine::SqlitePrefsStore::Open(tempDir_ / "profile.db");
    for (const auto& e : replay_->header.profile) store->Write(e.key, e.value);
  }
  for (const auto& f : replay_->header.files) {
    std::ofstream out(tempDir_ / f.name, std::ios::binary);
    out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
  }
  return true;
}

void ReplaySession::RecordTo(fs::path file, engine::replay::HostKind host, std::string scene) {
  recordFile_ = std::move(file);
  recordHost_ = host;
  recordScene_ = std::move(scene);
}

void ReplaySession::KeepMissions(fs::path dir, std::string scene) {
  missionsDir_ = std::move(dir);
  // An explicit recording has already set its host and scene, and those stay.
  if (recordFile_.empty()) {
    recordHost_ = engine::replay::HostKind::Window;
    recordScene_ = std::move(scene);  // a playback goes where the run went, or it diverges
  }
}

// Watches for two changes, entering the mission scene and an end panel appearing, and saves the
// mission's replay at the second. During a playback there is no recorder, so nothing is kept.
void ReplaySession::AfterFrame(engine::World& world) {
  if (!recorder_ || missionsDir_.empty()) return;
  // The mission starts showing a few seconds before its scene comes up (the loading screen).
  const bool inMission = world.ActiveScene().name == "GamePlay";
  // Only the first frame in the scene sets the start. At recorder frame 1000 that is 820; at frame
  // 100 the difference is negative and the start is 0.
  if (inMission && !inMission_)
    missionFrom_ = static_cast<uint32_t>(std::max(0L, recorder_->frames() - 180));
  inMission_ = inMission;
  const bool ended = world.Find("GameWinPanel") || world.Find("GameOverPanel");
  // The panel stays up for many frames; missionEnded_ lets only the first of them save a file.
  if (ended && !missionEnded_) {
    fs::path file = NextMissionReplay(missionsDir_, kMissionReplaysKept);
    std::string why;
    if (file.empty() || !recorder_->SaveSoFar(file, missionFrom_, why))
      std::fprintf(stderr, "carcombat: the mission's replay was not kept (%s)\n",
                   file.empty() ? "no replays directory" : why.c_str());
    else
      watch_ = file.string();
  }
  // The replay is offered only while an end panel is up.
  if (!ended) watch_.clear();
  missionEnded_ = ended;
}

// Starts the player if a replay was loaded, else a recorder if anything is to be kept, else
// nothing, which also counts as success. False means that the recorder could not start.
bool ReplaySession::Attach(engine::World& world, const fs::path& dataDir, uint32_t seed) {
  if (replay_) {
    // A run recorded in the window had its GUI pass every frame; a headless playback keeps it.
    if (replay_->header.host == engine::replay::HostKind::Window) world.guiPass = true;
    // The recording moves into the player, so replay_ is reset and later code reads the header
    // from player_.
    player_ = engine::replay::Player::Start(world, std::move(*replay_), GameDigest);
    replay_.reset();
    return true;
  }
  if (recordFile_.empty() && missionsDir_.empty()) return true;
  engine::replay::Header header;
  header.gameVersion = CARCOMBAT_GAME_VERSION;
  header.seed = seed;
  header.host = recordHost_;
  header.scene = recordScene_;
  SnapshotProfile(world, dataDir, header);
  header.digestParts = GameDigestParts();
  std::string why;
  // With only missions to keep, recordFile_ is empty here; AfterFrame then saves pieces through
  // SaveSoFar.
  recorder_ =
      engine::replay::Recorder::Start(world, recordFile_, std::move(header), GameDigest, 2.0, why);
  if (!recorder_) {
    std::fprintf(stderr, "carcombat: cannot record to %s: %s\n", recordFile_.c_str(), why.c_str());
    return false;
  }
  return true;
}

void ReplaySession::PlayerStarting(engine::World& world) {
  // Only recordings of the headless player need this.
  if (!player_ || player_->header().host != engine::replay::HostKind::Autoplay) return;
  // As the headless player did when it started.
  engine::Random::InitState(player_->header().seed);
  player_->StartPressSequence(world);
}

// A divergence ends the playback at once, since later frames would start from a state that already
// differs. Without a player this is false.
bool ReplaySession::Over() const {
  return player_ && (player_->finished() || player_->divergence());
}

// Returns 0 for success and 1 for a recording not written whole or a playback that did not match.
// With report false a playback is judged without printing.
int ReplaySession::Finish(engine::World& world, bool report) {
  if (recorder_) {
    const long frames = recorder_->frames();
    bool ok = recorder_->Finish();
    if (recordFile_.empty()) return 0;  // only the missions were kept
    if (!ok) {
      std::fprintf(stderr, "carcombat: the recording %s could not be written whole\n",
                   recordFile_.c_str());
      return 1;
    }
    if (report)
      std::printf("recorded %ld frames to %s (%zu bytes)\n", frames, recordFile_.c_str(),
                  recorder_->bytesWritten());
    return 0;
  }
  if (!player_) return 0;
  if (!report) return player_->divergence() || !player_->finished() ? 1 : 0;
  const auto& parts = player_->header().digestParts;
  if (const auto& d = player_->divergence()) {
    std::string detail = d->what;
    // An index within the part names is a digest difference: with seven names, 4 is "coins", and
    // the line gives both amounts. Any other index means that recorded input could not be handed
    // to the game.
    if (d->part < parts.size())
      detail += " differs: recorded " + DescribeDigestPart(d->what, d->recorded) + ", replayed " +
                DescribeDigestPart(d->what, d->replayed);
    else
      detail += " could not be fed";
    std::printf("replay: DIVERGED at frame %ld, %.3f s of game time: %s\n", d->frame, d->time,
                detail.c_str());
    return 1;
  }
  // No difference was found, but the run stopped before the recording's end, so the rest is
  // unproven and counts as a failure.
  if (!player_->finished()) {
    std::printf(
        "replay: DIVERGED at frame %ld, %.3f s of game time: the run ended after %ld of "
        "%ld recorded frames\n",
        player_->framesPlayed(), world.time(), player_->framesPlayed(), player_->frameCount());
    return 1;
  }
  std::printf("replay: matched the recording (%ld frames, %.2f s of game time)\n",
              player_->frameCount(), world.time());
  return 0;
}

}  // namespace host
