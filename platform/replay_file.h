#pragma once
// The replay file: what a run read from outside, frame by frame, and digests of its state to
// check a playback against. Little-endian, versioned; docs/replay-format.md describes the bytes.
// The reader takes any bytes: a file that is not a whole replay of this format version is refused
// with one line saying why, never half read.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/input.h"
#include "platform/prefs.h"

namespace engine::replay {

constexpr uint16_t kFormatVersion = 1;

enum class HostKind : uint8_t { Headless = 0, Autoplay = 1, Window = 2 };

struct PrefEntry {
  std::string key;
  PrefValue value;
  bool operator==(const PrefEntry&) const = default;
};

// A file of the data directory other than the profile (caches), as it was at the start.
struct DataFile {
  std::string name;
  std::string bytes;
  bool operator==(const DataFile&) const = default;
};

struct Header {
  std::string gameVersion;
  uint32_t seed = 0;
  HostKind host = HostKind::Headless;
  std::string scene;  // the scene asked for after the splash, empty for none
  int32_t screenWidth = 0, screenHeight = 0;
  // A window playback runs the frames before this one without showing them (a mission's replay
  // starts showing where the mission starts).
  uint32_t watchFrom = 0;
  std::vector<PrefEntry> profile;
  std::vector<DataFile> files;
  // Names of the digest's parts, in the order every digest holds them.
  std::vector<std::string> digestParts;
  bool operator==(const Header&) const = default;
};

// A press of a control by the player. Before the frame (a window click) or during it (the
// headless player's sequence). The control is found again by the names on its path from the
// root and its place among the controls with that path.
struct Press {
  enum class When : uint8_t { BeforeFrame = 0, InFrame = 1 };
  When when = When::BeforeFrame;
  std::string path;
  uint32_t ordinal = 0;
  bool slide = false;  // a slider moved to value; otherwise a click
  float value = 0;
  bool operator==(const Press&) const = default;
};

// An HTTP request (numbered in the order the run made them) finished in this frame; immediate
// when it was already done as the request was made.
struct HttpDone {
  uint32_t request = 0;
  bool immediate = false;
  int64_t status = 0;
  std::string error, body;
  bool operator==(const HttpDone&) const = default;
};

struct PingDone {
  uint32_t request = 0;
  int32_t time = 0;
  bool operator==(const PingDone&) const = default;
};

// A reading of the wall clock the daily rewards go by.
struct ClockRead {
  int64_t seconds = 0;
  bool operator==(const ClockRead&) const = default;
};

using Event = std::variant<Press, HttpDone, PingDone, ClockRead>;

// One value per part of the header's digestParts, as bytes.
struct Digest {
  std::vector<std::string> parts;
  bool operator==(const Digest&) const = default;
};

struct Frame {
  float step = 0;
  uint32_t sample = 0;  // index into Replay::samples; 0 is the empty sample
  std::vector<Event> events;
  std::optional<Digest> digest;
  bool operator==(const Frame&) const = default;
};

struct Replay {
  Header header;
  std::vector<InputSample> samples;  // samples[0] is always the empty sample
  std::vector<Frame> frames;
};

// Writes a replay as it is made: the header at once, then one frame at a time, then the end
// marker that tells a whole file from a cut one.
class Writer {
 public:
  // Null, with why, when the file cannot be made. An empty path keeps the replay in memory only.
  static std::unique_ptr<Writer> Create(const std::filesystem::path& file, const Header& header,
                                        std::string& why);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // sample is what the frame read (null when it read nothing).
  void AddFrame(const Frame& frame, const InputSample* sample);
  // Writes the end marker and closes the file; false when any write failed.
  bool Finish();
  size_t bytesWritten() const { return all_.size(); }
  // A whole replay of what was written so far, ending with last (when given), as bytes, its
  // header showing from watchFrom.
  std::string SoFar(const Frame* last, const InputSample* lastSample, uint32_t watchFrom) const;

 private:
  Writer() = default;
  void Put(const std::string& bytes);
  std::FILE* file_ = nullptr;
  bool open_ = false;
  std::string all_;  // every byte so far, for copies of the replay up to now
  Header header_;
  size_t headerBytes_ = 0;
  std::string buffer_;
  size_t flushed_ = 0;
  long frames_ = 0;
  float lastStep_ = 0;
  InputSample last_;
  bool failed_ = false;
};

// The bytes of a whole replay, as the writer would write them.
std::string Encode(const Replay& replay);

// A whole replay, or nullopt with one line saying what is wrong.
std::optional<Replay> Decode(std::span<const uint8_t> bytes, std::string& error);
std::optional<Replay> ReadFile(const std::filesystem::path& file, std::string& error);

}  // namespace engine::replay
