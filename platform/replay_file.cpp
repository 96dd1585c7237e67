/*
 * Turns replays into bytes and back. Out and the Put functions append each field to a string; In
 * and the Get functions take the same fields back in the same order, so a change on one side needs
 * its twin on the other. Frames are stored as differences: PutFrame compares step and input with
 * the frame before, and Decode carries the same two values forward, both starting from step 0 and
 * the empty sample. Writer builds the bytes a frame at a time, Encode does so for a whole Replay,
 * and ReadFile loads a file and passes it to Decode.
 */
#include "platform/replay_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

namespace engine::replay {

namespace {

constexpr char kMagic[4] = {'C', 'C', 'R', 'P'};

// Frame flags.
constexpr uint8_t kStep = 0x01;
constexpr uint8_t kNewSample = 0x02;
// The input equals that of the frame before and is not empty. With neither sample flag set, the
// input is empty.
constexpr uint8_t kSameSample = 0x04;
constexpr uint8_t kEvents = 0x08;
constexpr uint8_t kDigest = 0x10;
// The five flags above or'ed together; Decode refuses a frame with a bit outside this mask, so a
// new flag has to be added here too.
constexpr uint8_t kKnownFlags = 0x1f;
// Stands where a frame's flags byte would. It has bits outside kKnownFlags, so no frame can start
// with this value.
constexpr uint8_t kEnd = 0xff;

// These numbers are stored in the file, so renumbering them changes what existing replays mean.
// None is 0, which is what a failed In::U8 returns, so a failed read matches no kind.
enum class EventKind : uint8_t { Press = 1, Http = 2, Ping = 3, Clock = 4 };
enum class PrefKind : uint8_t { Int = 0, Float = 1, Text = 2 };

// Floats are compared by their bits, since playback has to get back exactly what was read: 0.0 and
// -0.0 differ here, and a NaN equals itself when its bits match.
bool SamePad(const GamepadState& a, const GamepadState& b) {
  auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
  return a.connected == b.connected && bits(a.leftX) == bits(b.leftX) &&
         bits(a.leftY) == bits(b.leftY) && bits(a.leftTrigger) == bits(b.leftTrigger) &&
         bits(a.rightTrigger) == bits(b.rightTrigger) && a.held == b.held && a.down == b.down &&
         a.up == b.up;
}

// Compares the pointer by its raw bytes, for the same bitwise equality SamePad gives the sticks
// and triggers.
bool SameSample(const InputSample& a, const InputSample& b) {
  return a.held == b.held && a.down == b.down && a.up == b.up && a.buttonsHeld == b.buttonsHeld &&
         a.buttonsDown == b.buttonsDown && a.buttonsUp == b.buttonsUp &&
         std::memcmp(&a.pointer, &b.pointer, sizeof a.pointer) == 0 &&
         SamePad(a.gamepad, b.gamepad);
}

bool Empty(const InputSample& s) {
  return SameSample(s, InputSample{});
}

// ---- Writing

class Out {
 public:
  std::string bytes;
  void U8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
  // Seven bits per byte, lowest first, with the top bit set while more follow. 300 (0x12c) becomes
  // 0xac 0x02: the low seven bits 0x2c with the top bit, then 300 >> 7 = 2. Values below 128 take
  // one byte, 0 included.
  void Var(uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<uint8_t>(v));
  }
  // Writes the n low bytes of v, lowest first, whatever the byte order of the machine. Signed
  // values go through their unsigned type first, so -2 as an I32 is fe ff ff ff.
  void Fixed(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { Fixed(static_cast<uint32_t>(v), 4); }
  void I64(int64_t v) { Fixed(static_cast<uint64_t>(v), 8); }
  void F32(float v) { Fixed(std::bit_cast<uint32_t>(v), 4); }
  // The length comes first, so the text may hold any byte, zeros included.
  void Str(std::string_view s) {
    Var(s.size());
    bytes.append(s);
  }
};

// A std::set iterates in sorted order, so equal samples always give equal bytes.
void PutKeys(Out& o, const std::set<KeyCode>& keys) {
  o.Var(keys.size());
  for (auto k : keys) o.Var(static_cast<uint16_t>(k));
}

void PutNames(Out& o, const std::set<std::string, std::less<>>& names) {
  o.Var(names.size());
  for (const auto& n : names) o.Str(n);
}

void PutPadButtons(Out& o, const std::set<GamepadButton>& buttons) {
  o.Var(buttons.size());
  for (auto b : buttons) o.Var(static_cast<uint8_t>(b));
}

// GetSample reads these fields back in exactly this order; nothing in the bytes names them.
void PutSample(Out& o, const InputSample& s) {
  PutKeys(o, s.held);
  PutKeys(o, s.down);
  PutKeys(o, s.up);
  PutNames(o, s.buttonsHeld);
  PutNames(o, s.buttonsDown);
  PutNames(o, s.buttonsUp);
  o.F32(s.pointer.x);
  o.F32(s.pointer.y);
  // Most runs have no pad: one byte says it is at rest.
  const auto& g = s.gamepad;
  if (SamePad(g, GamepadState{})) {
    o.U8(0);
    return;
  }
  o.U8(1);
  // A negative count is written as 0; cast straight to uint64_t it would become a huge number,
  // which GetSample refuses.
  o.Var(static_cast<uint64_t>(std::max(0, g.connected)));
  o.F32(g.leftX);
  o.F32(g.leftY);
  o.F32(g.leftTrigger);
  o.F32(g.rightTrigger);
  PutPadButtons(o, g.held);
  PutPadButtons(o, g.down);
  PutPadButtons(o, g.up);
}

// The kind byte comes first, because GetEvent picks the fields to read by it.
void PutEvent(Out& o, const Event& e) {
  if (auto* p = std::get_if<Press>(&e)) {
    o.U8(static_cast<uint8_t>(EventKind::Press));
    o.U8(static_cast<uint8_t>(p->when));
    o.Str(p->path);
    o.Var(p->ordinal);
    o.U8(p->slide ? 1 : 0);
    // The value is stored for a slide only, and GetEvent reads it under the same condition; a
    // click comes back with value 0.
    if (p->slide) o.F32(p->value);
  } else if (auto* h = std::get_if<HttpDone>(&e)) {
    o.U8(static_cast<uint8_t>(EventKind::Http));
    o.Var(h->request);
    o.U8(h->immediate ? 1 : 0);
    o.I64(h->status);
    o.Str(h->error);
    o.Str(h->body);
  } else if (auto* g = std::get_if<PingDone>(&e)) {
    o.U8(static_cast<uint8_t>(EventKind::Ping));
    o.Var(g->request);
    o.I32(g->time);
  } else if (auto* c = std::get_if<ClockRead>(&e)) {
    o.U8(static_cast<uint8_t>(EventKind::Clock));
    o.I64(c->seconds);
  }
}

void PutHeader(Out& o, const Header& h) {
  o.bytes.append(kMagic, sizeof kMagic);
  // Two fixed bytes right after the magic, so that Decode can check the version before it reads
  // anything whose layout depends on it.
  o.Fixed(kFormatVersion, 2);
  o.Str(h.gameVersion);
  o.Fixed(h.seed, 4);
  o.U8(static_cast<uint8_t>(h.host));
  o.Str(h.scene);
  o.I32(h.screenWidth);
  o.I32(h.screenHeight);
  o.Var(h.watchFrom);
  o.Var(h.profile.size());
  for (const auto& e : h.profile) {
    o.Str(e.key);
    if (auto* i = std::get_if<int32_t>(&e.value)) {
      o.U8(static_cast<uint8_t>(PrefKind::Int));
      o.I32(*i);
    } else if (auto* f = std::get_if<float>(&e.value)) {
      o.U8(static_cast<uint8_t>(PrefKind::Float));
      o.F32(*f);
    } else {
      o.U8(static_cast<uint8_t>(PrefKind::Text));
      o.Str(std::get<std::string>(e.value));
    }
  }
  o.Var(h.files.size());
  for (const auto& f : h.files) {
    o.Str(f.name);
    o.Str(f.bytes);
  }
  // The part names are stored once here. The digests in the frames carry only values, and Decode
  // takes as many per digest as there are names.
  o.Var(h.digestParts.size());
  for (const auto& p : h.digestParts) o.Str(p);
}

// One frame against the previous frame's step and sample.
void PutFrame(Out& o, const Frame& f, const InputSample& sample, float& lastStep,
              InputSample& last) {
  // A frame with the same step as the last, no input, no events and no digest is the single byte
  // 0. With steps of 0.02, 0.02 and 0.03, the first and third frames store a step and the second
  // does not.
  uint8_t flags = 0;
  const bool sameStep = std::bit_cast<uint32_t>(f.step) == std::bit_cast<uint32_t>(lastStep);
  if (!sameStep) flags |= kStep;
  if (SameSample(sample, last))
    flags |= Empty(sample) ? 0 : kSameSample;
  else if (!Empty(sample))
    flags |= kNewSample;
  if (!f.events.empty()) flags |= kEvents;
  if (f.digest) flags |= kDigest;
  o.U8(flags);
  if (flags & kStep) o.F32(f.step);
  if (flags & kNewSample) PutSample(o, sample);
  if (flags & kEvents) {
    o.Var(f.events.size());
    for (const auto& e : f.events) PutEvent(o, e);
  }
  // No count is written, so the digest must hold exactly one value per name in the header's
  // digestParts; any other number would shift every byte after it for the reader.
  if (f.digest)
    for (const auto& part : f.digest->parts) o.Str(part);
  // Updated even when nothing was stored, so the next frame is compared with this one. After an
  // empty frame, a sample seen earlier is therefore written out in full again.
  lastStep = f.step;
  last = sample;
}

// ---- Reading

class In {
 public:
  explicit In(std::span<const uint8_t> b) : b_(b) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t left() const { return b_.size() - at_; }
  bool done() const { return at_ == b_.size(); }

  // Keeps the first reason only: later ones are mostly consequences of it.
  void Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }
  uint8_t U8() {
    if (!ok() || at_ >= b_.size()) {
      Fail("the file ends in the middle of a record (truncated)");
      return 0;
    }
    return b_[at_++];
  }
  // Undoes Out::Var: 0xac 0x02 gives 0x2c + (2 << 7) = 300. The shifts 0, 7, ... 63 allow ten
  // bytes; if the tenth still says more follow, the number is refused.
  uint64_t Var() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t byte = U8();
      if (!ok()) return 0;
      v |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return v;
    }
    Fail("a number is longer than 64 bits");
    return 0;
  }
  uint64_t Fixed(int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(U8()) << (8 * i);
    return ok() ? v : 0;
  }
  int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(Fixed(4))); }
  int64_t I64() { return static_cast<int64_t>(Fixed(8)); }
  float F32() { return std::bit_cast<float>(static_cast<uint32_t>(Fixed(4))); }
  std::string Str() {
    uint64_t n = Var();
    if (!ok()) return {};
    // Checked before the string is made, so a damaged length cannot ask for more memory than the
    // file has bytes.
    if (n > left()) {
      Fail("the file ends in the middle of a record (truncated)");
      return {};
    }
    std::string s(reinterpret_cast<const char*>(b_.data() + at_), n);
    at_ += n;
    return s;
  }
  // A count of things each taking at least one byte: never more than the bytes left.
  size_t Count() {
    uint64_t n = Var();
    if (ok() && n > left()) Fail("the file ends in the middle of a record (truncated)");
    return ok() ? static_cast<size_t>(n) : 0;
  }

 private:
  std::span<const uint8_t> b_;
  size_t at_ = 0;
  std::string error_;
};

std::set<KeyCode> GetKeys(In& in) {
  std::set<KeyCode> keys;
  size_t n = in.Count();
  for (size_t i = 0; i < n && in.ok(); ++i) {
    uint64_t k = in.Var();
    // Tested as a 64-bit number before the cast, so that a large value cannot be cut down to a
    // valid key. Code 0 is refused as well.
    if (k == 0 || k >= static_cast<uint64_t>(KeyCode::Count)) {
      in.Fail("a key code is not one this build knows");
      break;
    }
    keys.insert(static_cast<KeyCode>(k));
  }
  return keys;
}

std::set<std::string, std::less<>> GetNames(In& in) {
  std::set<std::string, std::less<>> names;
  size_t n = in.Count();
  for (size_t i = 0; i < n && in.ok(); ++i) names.insert(in.Str());
  return names;
}

std::set<GamepadButton> GetPadButtons(In& in) {
  std::set<GamepadButton> buttons;
  size_t n = in.Count();
  for (size_t i = 0; i < n && in.ok(); ++i) {
    uint64_t b = in.Var();
    if (b >= static_cast<uint64_t>(GamepadButton::Count)) {
      in.Fail("a gamepad button is not one this build knows");
      break;
    }
    buttons.insert(static_cast<GamepadButton>(b));
  }
  return buttons;
}

// The mirror of PutSample. When the pad byte is 0, the gamepad keeps its default state.
InputSample GetSample(In& in) {
  InputSample s;
  s.held = GetKeys(in);
  s.down = GetKeys(in);
  s.up = GetKeys(in);
  s.buttonsHeld = GetNames(in);
  s.buttonsDown = GetNames(in);
  s.buttonsUp = GetNames(in);
  s.pointer.x = in.F32();
  s.pointer.y = in.F32();
  const uint8_t pad = in.U8();
  if (pad > 1) in.Fail("a gamepad block is neither absent nor present");
  if (pad == 1) {
    auto& g = s.gamepad;
    uint64_t connected = in.Var();
    if (connected > 64) in.Fail("more gamepads than anyone connects");
    g.connected = static_cast<int>(connected);
    g.leftX = in.F32();
    g.leftY = in.F32();
    g.leftTrigger = in.F32();
    g.rightTrigger = in.F32();
    g.held = GetPadButtons(in);
    g.down = GetPadButtons(in);
    g.up = GetPadButtons(in);
  }
  return s;
}

// For the 32-bit numbers of events. The cast may cut a value that is too large, but the reader has
// then failed and Decode drops the result.
uint32_t GetIndex(In& in) {
  uint64_t v = in.Var();
  if (v > UINT32_MAX) in.Fail("a request number is out of range");
  return static_cast<uint32_t>(v);
}

bool GetFlag(In& in) {
  uint8_t v = in.U8();
  if (v > 1) in.Fail("a yes/no byte is neither 0 nor 1");
  return v == 1;
}

// An unknown kind leaves the switch and fails below it. A known kind returns an event even when
// one of its fields failed, so callers must look at in.ok() and not only at the optional.
std::optional<Event> GetEvent(In& in) {
  switch (static_cast<EventKind>(in.U8())) {
    case EventKind::Press: {
      Press p;
      uint8_t when = in.U8();
      if (when > 1) in.Fail("a press happens at an unknown point of the frame");
      p.when = static_cast<Press::When>(when);
      p.path = in.Str();
      p.ordinal = GetIndex(in);
      p.slide = GetFlag(in);
      if (p.slide) p.value = in.F32();
      return p;
    }
    case EventKind::Http: {
      HttpDone h;
      h.request = GetIndex(in);
      h.immediate = GetFlag(in);
      h.status = in.I64();
      h.error = in.Str();
      h.body = in.Str();
      return h;
    }
    case EventKind::Ping: {
      PingDone p;
      p.request = GetIndex(in);
      p.time = in.I32();
      return p;
    }
    case EventKind::Clock:
      return ClockRead{in.I64()};
  }
  in.Fail("an event of an unknown kind");
  return std::nullopt;
}

// Starts at the game version: Decode has already taken the magic and the format version.
void GetHeader(In& in, Header& h) {
  h.gameVersion = in.Str();
  h.seed = static_cast<uint32_t>(in.Fixed(4));
  uint8_t host = in.U8();
  // 2 is the highest HostKind; a new kind needs this limit raised.
  if (host > 2) in.Fail("the run was made by an unknown kind of host");
  h.host = static_cast<HostKind>(host);
  h.scene = in.Str();
  h.screenWidth = in.I32();
  h.screenHeight = in.I32();
  uint64_t from = in.Var();
  if (from > UINT32_MAX) in.Fail("the frame to show from is out of range");
  h.watchFrom = static_cast<uint32_t>(from);
  size_t n = in.Count();
  for (size_t i = 0; i < n && in.ok(); ++i) {
    PrefEntry e;
    e.key = in.Str();
    switch (static_cast<PrefKind>(in.U8())) {
      case PrefKind::Int:
        e.value = in.I32();
        break;
      case PrefKind::Float:
        e.value = in.F32();
        break;
      case PrefKind::Text:
        e.value = in.Str();
        break;
      default:
        in.Fail("a profile value of an unknown type");
    }
    h.profile.push_back(std::move(e));
  }
  n = in.Count();
  for (size_t i = 0; i < n && in.ok(); ++i) {
    // The separators tested below are given with an explicit length of 3, because the zero byte
    // among them would otherwise end the literal.
    DataFile f;
    f.name = in.Str();
    f.bytes = in.Str();
    // Only plain names: a replay never writes outside its own data directory.
    if (f.name.empty() || f.name == "." || f.name == ".." ||
        f.name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
      in.Fail("a data file's name is not a plain file name");
    h.files.push_back(std::move(f));
  }
  n = in.Count();
  for (size_t i = 0; i < n && in.ok(); ++i) h.digestParts.push_back(in.Str());
}

}  // namespace

// ---- Writer

std::unique_ptr<Writer> Writer::Create(const std::filesystem::path& file, const Header& header,
                                       std::string& why) {
  std::unique_ptr<Writer> w(new Writer());
  if (!file.empty()) {
    w->file_ = std::fopen(file.c_str(), "wb");
    if (!w->file_) {
      why = std::strerror(errno);
      return nullptr;
    }
  }
  w->open_ = true;
  w->header_ = header;
  Out o;
  PutHeader(o, header);
  // Taken while all_ would hold nothing but the header, so SoFar can later put another header in
  // front of the same frames.
  w->headerBytes_ = o.bytes.size();
  w->Put(o.bytes);
  return w;
}

// Without a Finish before it, the file gets neither the end marker nor the bytes Put still holds
// back, so Decode refuses it as truncated.
Writer::~Writer() {
  if (file_) std::fclose(file_);
}

// Bytes reach the file once 64 KiB or more have gathered; Finish writes the rest. A failed write
// is only noted in failed_, is not tried again, and shows in the result of Finish.
void Writer::Put(const std::string& bytes) {
  all_ += bytes;
  if (!file_) return;
  if (all_.size() - flushed_ >= 64 * 1024) {
    const size_t n = all_.size() - flushed_;
    if (std::fwrite(all_.data() + flushed_, 1, n, file_) != n) failed_ = true;
    flushed_ = all_.size();
  }
}

// Ignored after Finish, since a frame behind the end marker would make the replay unreadable.
// PutFrame moves lastStep_ and last_ on, so frames must come in the order they ran.
void Writer::AddFrame(const Frame& frame, const InputSample* sample) {
  if (!open_) return;
  static const InputSample kEmpty;
  Out o;
  PutFrame(o, frame, sample ? *sample : kEmpty, lastStep_, last_);
  ++frames_;
  Put(o.bytes);
}

// Call this before Finish, which puts the end marker into all_.
std::string Writer::SoFar(const Frame* last, const InputSample* lastSample,
                          uint32_t watchFrom) const {
  static const InputSample kEmpty;
  Header h = header_;
  h.watchFrom = watchFrom;
  Out o;
  PutHeader(o, h);
  // The old header is skipped and not patched: watchFrom has a variable length, so a new value can
  // shift everything behind it.
  o.bytes.append(all_, headerBytes_);
  // Copies, because PutFrame changes them. The Writer stays as it was, and a later AddFrame is
  // still stored against the right frame before it.
  float step = lastStep_;
  InputSample previous = last_;
  if (last) PutFrame(o, *last, lastSample ? *lastSample : kEmpty, step, previous);
  o.U8(kEnd);
  o.Var(static_cast<uint64_t>(frames_ + (last ? 1 : 0)));
  return o.bytes;
}

// A second call returns false. In memory only, there is nothing to write and the bytes stay in
// all_.
bool Writer::Finish() {
  if (!open_) return false;
  open_ = false;
  Out o;
  o.U8(kEnd);
  o.Var(static_cast<uint64_t>(frames_));
  all_ += o.bytes;
  if (!file_) return !failed_;
  const size_t n = all_.size() - flushed_;
  if (std::fwrite(all_.data() + flushed_, 1, n, file_) != n) failed_ = true;
  flushed_ = all_.size();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

std::string Encode(const Replay& replay) {
  Out o;
  PutHeader(o, replay.header);
  float lastStep = 0;
  InputSample last;
  static const InputSample kEmpty;
  for (const auto& f : replay.frames) {
    // An index beyond the samples is written as the empty sample.
    const InputSample& s = f.sample < replay.samples.size() ? replay.samples[f.sample] : kEmpty;
    PutFrame(o, f, s, lastStep, last);
  }
  o.U8(kEnd);
  o.Var(replay.frames.size());
  return o.bytes;
}

// ---- Reader

std::optional<Replay> Decode(std::span<const uint8_t> bytes, std::string& error) {
  if (bytes.empty()) {
    error = "the file is empty";
    return std::nullopt;
  }
  // The length test also covers the two version bytes, so reading the version below cannot run out
  // of data.
  if (bytes.size() < sizeof kMagic + 2 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    error = "not a carcombat replay";
    return std::nullopt;
  }
  In in(bytes.subspan(sizeof kMagic));
  uint16_t version = static_cast<uint16_t>(in.Fixed(2));
  if (version != kFormatVersion) {
    error = "replay format version " + std::to_string(version) +
            " is not supported (this build reads version " + std::to_string(kFormatVersion) + ")";
    return std::nullopt;
  }
  Replay r;
  GetHeader(in, r.header);
  // Takes index 0 for the empty sample, so a frame without a sample flag keeps its default index.
  r.samples.emplace_back();
  uint32_t previous = 0;
  float step = 0;
  bool ended = false;
  while (in.ok() && !in.done()) {
    uint8_t flags = in.U8();
    // Tested before the unknown flags, which would otherwise refuse the end marker.
    if (flags == kEnd) {
      uint64_t count = in.Var();
      // The count catches a file that lost or gained whole frames yet still parses.
      if (in.ok() && count != r.frames.size()) in.Fail("the frame count at the end does not match");
      if (in.ok() && !in.done()) in.Fail("bytes follow the end of the replay");
      ended = true;
      break;
    }
    if (flags & ~kKnownFlags) {
      in.Fail("a frame carries flags this build does not know");
      break;
    }
    if ((flags & kNewSample) && (flags & kSameSample)) {
      in.Fail("a frame's input is both new and repeated");
      break;
    }
    Frame f;
    if (flags & kStep) step = in.F32();
    // Written as a negation so that a NaN, which fails both comparisons, is refused too.
    if (!(step >= 0 && step <= 1)) in.Fail("a frame's step is not a time from 0 to 1 s");
    f.step = step;
    if (flags & kNewSample) {
      r.samples.push_back(GetSample(in));
      f.sample = static_cast<uint32_t>(r.samples.size() - 1);
    } else if (flags & kSameSample) {
      // Repeats share one stored sample: frames flagged new, same, none and new get the indices 1,
      // 1, 0 and 2.
      f.sample = previous;
    }
    if (flags & kEvents) {
      size_t n = in.Count();
      for (size_t i = 0; i < n && in.ok(); ++i)
        if (auto e = GetEvent(in)) f.events.push_back(std::move(*e));
    }
    if (flags & kDigest) {
      Digest d;
      // As many values as the header has names; the frame itself holds no count.
      for (size_t i = 0; i < r.header.digestParts.size() && in.ok(); ++i)
        d.parts.push_back(in.Str());
      f.digest = std::move(d);
    }
    previous = f.sample;
    if (in.ok()) r.frames.push_back(std::move(f));
  }
  if (in.ok() && !ended) in.Fail("the file ends before its end marker (truncated)");
  if (!in.ok()) {
    error = in.error();
    return std::nullopt;
  }
  return r;
}

std::optional<Replay> ReadFile(const std::filesystem::path& file, std::string& error) {
  // A directory or a device opens as a stream too, and reading one throws or never ends.
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) {
    error = file.string() + " is not a file";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open " + file.string();
    return std::nullopt;
  }
  // Read through the stream, not its buffer: a read error then marks the stream bad instead of
  // throwing past us.
  std::string bytes;
  char chunk[1 << 14];
  // The last, short read sets the fail state but still delivers bytes, so gcount decides whether
  // to go on; the next read then gets 0 and ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    bytes.append(chunk, static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  return Decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, error);
}

}  // namespace engine::replay
