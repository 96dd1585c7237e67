/*
 * Records a run of the world and plays it back, by wrapping or replacing the services through
 * which outside input reaches the game. While recording, the wrappers pass real results on and
 * report them as events; each frame collects its events, its clamped step and one input sample,
 * and is written one frame late. In playback, substitute services hand the same results back,
 * matching requests by number and clock readings by order, while recorded steps replace the real
 * ones. Both sides must therefore make their calls in the same order. The first mismatch, in an
 * input or a digest, is kept as the divergence.
 */
#include "platform/replay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "platform/daily_rewards.h"
#include "platform/input.h"
#include "platform/net_http.h"
#include "platform/net_ping.h"
#include "platform/ui.h"

namespace engine::replay {

// ---- Naming controls

std::string ControlPath(const Selectable& control) {
  // The walk goes from the control up to its root, so the names are gathered leaf first and joined
  // in reverse: Buy, Shop, Canvas becomes "Canvas/Shop/Buy".
  std::vector<const std::string*> names;
  for (const Transform* t = &control.gameObject().transform(); t; t = t->parent())
    names.push_back(&t->gameObject().name);
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += **it;
  }
  return path;
}

namespace {

// Counts the controls with the same path that come earlier in FindObjectsOfType order. With two
// controls at "Shop/Buy", the first gets 0 and the second 1. FindControl counts the same way, so
// the two must keep using the same search and the same path rule.
uint32_t Ordinal(World& world, const Selectable& control, const std::string& path) {
  uint32_t n = 0;
  for (auto* c : world.FindObjectsOfType<Selectable>()) {
    if (c == &control) break;
    if (ControlPath(*c) == path) ++n;
  }
  return n;
}

// A ping whose answer the recorder or the player hands over.
class HeldPing : public Ping {
 public:
  explicit HeldPing(std::string ip) : ip_(std::move(ip)) {}
  bool isDone() const override { return done_; }
  int time() const override { return time_; }
  const std::string& ip() const override { return ip_; }
  void Done(int time) {
    done_ = true;
    time_ = time;
  }

 private:
  std::string ip_;
  bool done_ = false;
  // Reads as failed until Done supplies the recorded time, which may itself be kFailedTime.
  int time_ = kFailedTime;
};

}  // namespace

Selectable* FindControl(World& world, const std::string& path, uint32_t ordinal) {
  uint32_t n = 0;
  // n moves on only when the path matches, because && skips the increment otherwise. For ordinal
  // 1, the first match compares 0 and raises n to 1, and the second match is returned. Null means
  // fewer matches than the ordinal needs.
  for (auto* c : world.FindObjectsOfType<Selectable>())
    if (ControlPath(*c) == path && n++ == ordinal) return c;
  return nullptr;
}

// ---- Recording

// What the recording wrappers share: the recorder while it records, null after.
struct Recorder::Wrappers {
  // The wrappers share this holder and may outlive the recorder; once it is null they still pass
  // calls through but record nothing.
  Recorder* rec = nullptr;
};

namespace {

using Link = std::shared_ptr<Recorder::Wrappers>;

class RecordingInput : public InputSource {
 public:
  RecordingInput(Link link, std::shared_ptr<InputSource> inner)
      : link_(std::move(link)), inner_(std::move(inner)) {}
  InputSample Sample() override {
    InputSample s = inner_ ? inner_->Sample() : InputSample{};
    if (link_->rec) link_->rec->Sampled(s);
    return s;
  }

 private:
  Link link_;
  std::shared_ptr<InputSource> inner_;
};

class RecordingPresses : public PressWatcher {
 public:
  RecordingPresses(Link link, World& world) : link_(std::move(link)), world_(world) {}
  void Pressed(Selectable& control, std::optional<float> sliderValue) override {
    if (!link_->rec) return;
    Press p;
    p.path = ControlPath(control);
    p.ordinal = Ordinal(world_, control, p.path);
    p.slide = sliderValue.has_value();
    // The slide flag, not the value, tells a slider set to 0 from a press without a value.
    p.value = sliderValue.value_or(0.0f);
    link_->rec->Add(p);  // the recorder knows whether it came before or inside a frame
  }

 private:
  Link link_;
  World& world_;
};

// Gives the game a proxy in place of the real request, so that an answer becomes visible only when
// Hand passes it on, at a moment the recording can name.
class RecordingHttp : public HttpService {
 public:
  RecordingHttp(Link link, std::shared_ptr<HttpService> inner)
      : link_(std::move(link)), inner_(std::move(inner)) {}

  HttpRequestPtr Get(std::string url, HttpOptions options) override {
    // Every Get takes a number, in call order from 0. FeedingHttp counts the same way, and the
    // number is all that ties a recorded answer to its request; the url is not compared.
    const uint32_t n = next_++;
    auto proxy = std::make_shared<HttpRequest>(url);
    auto real = inner_->Get(std::move(url), options);
    if (real->isDone())
      Hand(n, true, *real, *proxy);
    else
      pending_.push_back({n, std::move(real), proxy});
    return proxy;
  }

  // Finishes the proxies whose real requests are done. pending_ owns both halves, so a request the
  // game has let go of still completes and is still recorded.
  void Poll() {
    for (size_t i = 0; i < pending_.size();) {
      if (pending_[i].real->isDone()) {
        Hand(pending_[i].n, false, *pending_[i].real, *pending_[i].proxy);
        // Erasing moves the next entry into place i, so i stays put; order is kept, and answers
        // found in one poll are recorded in request order.
        pending_.erase(pending_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }

 private:
  struct Pending {
    uint32_t n;
    HttpRequestPtr real, proxy;
  };
  // The immediate flag marks an answer that was ready inside Get itself. Playback must then give
  // it inside Get too, rather than at the polling step.
  void Hand(uint32_t n, bool immediate, const HttpRequest& real, HttpRequest& proxy) {
    proxy.Finish(real.error(), real.status(), real.text());
    if (link_->rec)
      link_->rec->Add(HttpDone{n, immediate, real.status(), real.error(), real.text()});
  }
  Link link_;
  std::shared_ptr<HttpService> inner_;
  uint32_t next_ = 0;
  std::vector<Pending> pending_;
};

class RecordingPing : public PingService {
 public:
  RecordingPing(Link link, std::shared_ptr<PingService> inner)
      : link_(std::move(link)), inner_(std::move(inner)) {}

  std::shared_ptr<Ping> Start(const std::string& address) override {
    auto proxy = std::make_shared<HeldPing>(address);
    // Even a ping that is done at once waits for Poll, so pings need no immediate flag.
    pending_.push_back({next_++, inner_->Start(address), proxy});
    return proxy;
  }

  void Poll() {
    for (size_t i = 0; i < pending_.size();) {
      auto& p = pending_[i];
      // A service that returned no ping is treated as a failed one, so the game's proxy still gets
      // an answer.
      if (!p.real || p.real->isDone()) {
        const int time = p.real ? p.real->time() : Ping::kFailedTime;
        p.proxy->Done(time);
        if (link_->rec) link_->rec->Add(PingDone{p.n, time});
        pending_.erase(pending_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }

 private:
  struct Pending {
    uint32_t n;
    std::shared_ptr<Ping> real;
    std::shared_ptr<HeldPing> proxy;
  };
  Link link_;
  std::shared_ptr<PingService> inner_;
  uint32_t next_ = 0;
  std::vector<Pending> pending_;
};

class RecordingClock : public RewardClock {
 public:
  RecordingClock(Link link, std::shared_ptr<RewardClock> inner)
      : link_(std::move(link)), inner_(std::move(inner)) {}
  int64_t LocalSeconds() const override {
    int64_t v = inner_->LocalSeconds();
    if (link_->rec) link_->rec->Add(ClockRead{v});
    return v;
  }

 private:
  Link link_;
  std::shared_ptr<RewardClock> inner_;
};

}  // namespace

std::unique_ptr<Recorder> Recorder::Start(World& world, const std::filesystem::path& file,
                                          Header header, DigestFn digest, double digestSeconds,
                                          std::string& why) {
  // The constructor is private, which rules out make_unique.
  std::unique_ptr<Recorder> r(new Recorder());
  r->writer_ = Writer::Create(file, header, why);
  if (!r->writer_) return nullptr;
  r->world_ = &world;
  r->digest_ = std::move(digest);
  r->digestSeconds_ = digestSeconds;
  // Due at once, so the first frame to end carries a digest.
  r->nextDigest_ = world.unscaledTime();
  r->wrappers_ = std::make_shared<Wrappers>();
  r->wrappers_->rec = r.get();
  Link link = r->wrappers_;

  InputSystem::Get().WrapSources([link](std::shared_ptr<InputSource> inner) {
    return std::make_shared<RecordingInput>(link, std::move(inner));
  });
  world.SetService<PressWatcher>(std::make_shared<RecordingPresses>(link, world));
  if (auto inner = world.SharedService<HttpService>()) {
    auto http = std::make_shared<RecordingHttp>(link, inner);
    world.SetService<HttpService>(http);
    // The weak pointer keeps the poller from holding the service alive; after the service has
    // gone, the poller does nothing.
    world.AddPoller([weak = std::weak_ptr<RecordingHttp>(http)] {
      if (auto s = weak.lock()) s->Poll();
    });
  }
  if (auto inner = world.SharedService<PingService>()) {
    auto ping = std::make_shared<RecordingPing>(link, inner);
    world.SetService<PingService>(ping);
    world.AddPoller([weak = std::weak_ptr<RecordingPing>(ping)] {
      if (auto s = weak.lock()) s->Poll();
    });
  }
  std::shared_ptr<RewardClock> clock = world.SharedService<RewardClock>();
  // With no clock installed, a system clock is wrapped, so that readings made through the service
  // are recorded in this case as well.
  if (!clock) clock = std::make_shared<SystemRewardClock>();
  world.SetService<RewardClock>(std::make_shared<RecordingClock>(link, clock));
  world.SetFrameWatcher(r.get());
  return r;
}

Recorder::~Recorder() {
  // Without a writer, Start failed before anything was hooked into the world, and there is nothing
  // to finish.
  if (!finished_ && writer_) Finish();
}

size_t Recorder::bytesWritten() const {
  return writer_ ? writer_->bytesWritten() : 0;
}

bool Recorder::SaveSoFar(const std::filesystem::path& file, uint32_t watchFrom, std::string& why) {
  if (finished_) {
    why = "the recording has ended";
    return false;
  }
  // The held frame is the last to have ended. The digest stays in it, so the continuing recording
  // will carry it too.
  if (held_ && !held_->digest) held_->digest = digest_();
  const std::string bytes =
      writer_->SoFar(held_ ? &*held_ : nullptr, heldSample_ ? &*heldSample_ : nullptr, watchFrom);
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that it runs even after a short write; buffered data
  // can also fail to reach the disk only at this point.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) why = "the disk took only part of it";
  return ok;
}

// Events between frames wait in before_ and open the next frame's list. Presses are also marked
// with the side they fell on, because playback makes the two kinds at different moments.
void Recorder::Add(const Event& event) {
  auto& list = inFrame_ ? current_.events : before_;
  list.push_back(event);
  if (auto* p = std::get_if<Press>(&list.back()))
    p->when = inFrame_ ? Press::When::InFrame : Press::When::BeforeFrame;
}

void Recorder::Sampled(const InputSample& sample) {
  // If input is sampled more than once in a frame, the last sample stands for the whole frame.
  if (inFrame_) sample_ = sample;
}

float Recorder::FrameStarting(float realDelta) {
  current_ = Frame{};
  // Stores the step as World::ClampStep leaves it, while the raw delta is handed back unchanged.
  current_.step = World::ClampStep(realDelta);
  current_.events = std::exchange(before_, {});
  // A frame that never samples input is then written with no sample, not with the previous
  // frame's.
  sample_.reset();
  inFrame_ = true;
  return realDelta;
}

void Recorder::FrameEnded() {
  inFrame_ = false;
  if (world_->unscaledTime() + 1e-9 >= nextDigest_) {
    current_.digest = digest_();
    // The interval counts from the frame that took the digest, not from a fixed grid. With 2
    // seconds between digests, one taken at 0.5 makes the next due at 2.5, and a long frame causes
    // no burst of late ones.
    nextDigest_ = world_->unscaledTime() + digestSeconds_;
  }
  // Writes the previous frame before this one takes its place in held_. Staying one behind lets
  // Finish add a final digest to the last frame.
  Flush(false);
  held_ = std::move(current_);
  heldSample_ = std::exchange(sample_, std::nullopt);
  ++frames_;
}

void Recorder::Flush(bool last) {
  if (!held_) return;
  if (last && !held_->digest) held_->digest = digest_();
  writer_->AddFrame(*held_, heldSample_ ? &*heldSample_ : nullptr);
  held_.reset();
}

bool Recorder::Finish() {
  if (finished_) return false;
  // Set first, so a second call, such as the destructor's, does not write the end again.
  finished_ = true;
  Flush(world_ != nullptr);  // a world that has gone has no state left to digest
  if (world_) world_->SetFrameWatcher(nullptr);
  // The wrappers stay installed in the world, so their way back to the recorder must be cut before
  // it is destroyed.
  if (wrappers_) wrappers_->rec = nullptr;
  return writer_->Finish();
}

// ---- Playing back

struct Player::Feeds {
  Player* player = nullptr;
  // Points at events inside the player's replay_, whose frames must stay in place while this map
  // is used.
  std::map<uint32_t, const HttpDone*> http;  // by request number
  std::vector<int64_t> clock;
  size_t nextClock = 0;
};

namespace {

using FeedLink = std::shared_ptr<Player::Feeds>;

class FeedingInput : public InputSource {
 public:
  explicit FeedingInput(FeedLink link) : link_(std::move(link)) {}
  InputSample Sample() override {
    return link_->player ? link_->player->SampleNow() : InputSample{};
  }

 private:
  FeedLink link_;
};

class FeedingHttp : public HttpService {
 public:
  explicit FeedingHttp(FeedLink link) : link_(std::move(link)) {}
  HttpRequestPtr Get(std::string url, HttpOptions) override {
    const uint32_t n = next_++;
    auto request = std::make_shared<HttpRequest>(std::move(url));
    auto it = link_->http.find(n);
    // Only an immediate answer is given here. Otherwise the request waits for the poller, and
    // stays unfinished if the recording holds no answer for it.
    if (it != link_->http.end() && it->second->immediate)
      request->Finish(it->second->error, it->second->status, it->second->body);
    else
      pending_[n] = request;
    return request;
  }
  // A completion recorded in this frame.
  void Done(const HttpDone& d) {
    auto it = pending_.find(d.request);
    if (it == pending_.end()) {
      // The recording has an answer for a request that this run has not made, or has already had
      // answered.
      if (link_->player) link_->player->Diverge("HTTP request " + std::to_string(d.request));
      return;
    }
    it->second->Finish(d.error, d.status, d.body);
    pending_.erase(it);
  }

 private:
  FeedLink link_;
  uint32_t next_ = 0;
  std::map<uint32_t, HttpRequestPtr> pending_;
};

class FeedingPing : public PingService {
 public:
  explicit FeedingPing(FeedLink link) : link_(std::move(link)) {}
  std::shared_ptr<Ping> Start(const std::string& address) override {
    auto p = std::make_shared<HeldPing>(address);
    pending_[next_++] = p;
    return p;
  }
  void Done(const PingDone& d) {
    auto it = pending_.find(d.request);
    if (it == pending_.end()) {
      if (link_->player) link_->player->Diverge("ping " + std::to_string(d.request));
      return;
    }
    it->second->Done(d.time);
    pending_.erase(it);
  }

 private:
  FeedLink link_;
  uint32_t next_ = 0;
  std::map<uint32_t, std::shared_ptr<HeldPing>> pending_;
};

class FeedingClock : public RewardClock {
 public:
  explicit FeedingClock(FeedLink link) : link_(std::move(link)) {}
  int64_t LocalSeconds() const override {
    auto& f = *link_;
    // Readings are handed out purely in order, whatever the frame. When they run out, the run has
    // diverged and the last one is repeated, or 0 if there were none.
    if (f.nextClock < f.clock.size()) return f.clock[f.nextClock++];
    if (f.player) f.player->Diverge("a reading of the clock");
    return f.clock.empty() ? 0 : f.clock.back();
  }

 private:
  FeedLink link_;
};

}  // namespace

std::unique_ptr<Player> Player::Start(World& world, Replay replay, DigestFn digest) {
  std::unique_ptr<Player> p(new Player());
  p->world_ = &world;
  // Moved into place before the loop below takes pointers to its events.
  p->replay_ = std::move(replay);
  p->digest_ = std::move(digest);
  p->feeds_ = std::make_shared<Feeds>();
  p->feeds_->player = p.get();
  FeedLink link = p->feeds_;
  for (const auto& f : p->replay_.frames)
    for (const auto& e : f.events) {
      if (auto* h = std::get_if<HttpDone>(&e)) link->http.emplace(h->request, h);
      if (auto* c = std::get_if<ClockRead>(&e)) link->clock.push_back(c->seconds);
    }

  auto input = std::make_shared<FeedingInput>(link);
  // The real sources are ignored, so live devices cannot disturb the playback.
  InputSystem::Get().WrapSources([input](std::shared_ptr<InputSource>) { return input; });
  auto http = std::make_shared<FeedingHttp>(link);
  auto ping = std::make_shared<FeedingPing>(link);
  world.SetService<HttpService>(http);
  world.SetService<PingService>(ping);
  world.SetService<RewardClock>(std::make_shared<FeedingClock>(link));
  // Recorded completions arrive where the recording's wrappers handed them over.
  world.AddPoller([link, http, ping] {
    Player* player = link->player;
    // Outside a frame, or past the last recorded one, there is nothing to deliver.
    if (!player || !player->inFrame_ || player->index_ >= player->frameCount()) return;
    for (const auto& e : player->replay_.frames[player->index_].events) {
      if (auto* h = std::get_if<HttpDone>(&e); h && !h->immediate) http->Done(*h);
      if (auto* g = std::get_if<PingDone>(&e)) ping->Done(*g);
    }
  });
  world.SetFrameWatcher(p.get());
  return p;
}

Player::~Player() {
  // The feeding services may live on in the world, and must find no player once this one is gone.
  if (feeds_) feeds_->player = nullptr;
  if (!world_) return;  // gone, and everything of ours with it
  sequence_.Stop();
  world_->SetFrameWatcher(nullptr);
}

void Player::StartPressSequence(World& world) {
  sequence_ = world.StartRoutine(PressSequence());
}

Routine Player::PressSequence() {
  while (true) {
    // Runs once per resume; the checks keep a resume outside a frame, or after the recording's
    // end, from pressing anything.
    if (inFrame_ && index_ < frameCount()) Presses(Press::When::InFrame);
    co_await NextFrame();
  }
}

bool Player::finished() const {
  return played_ >= frameCount();
}

void Player::Diverge(std::string what) {
  // Only the first divergence is kept, since later differences may merely follow from it.
  if (divergence_) return;
  Divergence d;
  d.frame = index_;
  d.time = world_ ? world_->time() : 0;
  d.what = std::move(what);
  divergence_ = std::move(d);
}

InputSample Player::SampleNow() {
  if (!inFrame_ || index_ < 0 || index_ >= frameCount()) return {};
  const auto& f = replay_.frames[index_];
  // A sample number outside the stored list yields a default sample.
  return f.sample < replay_.samples.size() ? replay_.samples[f.sample] : InputSample{};
}

void Player::Presses(Press::When when) {
  for (const auto& e : replay_.frames[index_].events) {
    auto* p = std::get_if<Press>(&e);
    if (!p || p->when != when) continue;
    Selectable* c = FindControl(*world_, p->path, p->ordinal);
    // A control that is missing and one that refuses the press both count as a divergence.
    bool pressed = c && PressByPlayer(*c, p->slide ? std::optional<float>(p->value) : std::nullopt);
    if (!pressed) Diverge("a press of " + p->path);
  }
}

float Player::FrameStarting(float realDelta) {
  // Advances before the presses, which are read from this frame's events and report any divergence
  // under its number.
  ++index_;
  inFrame_ = true;
  // Past the recording the world runs on with its real step.
  if (index_ >= frameCount()) return realDelta;
  Presses(Press::When::BeforeFrame);
  return replay_.frames[index_].step;
}

void Player::FrameEnded() {
  inFrame_ = false;
  if (index_ >= frameCount()) return;
  ++played_;
  const auto& recorded = replay_.frames[index_].digest;
  if (!recorded || divergence_) return;
  Digest now = digest_();
  const auto& names = replay_.header.digestParts;
  for (size_t i = 0; i < recorded->parts.size(); ++i) {
    // A part missing from the current digest compares as empty: with 3 recorded parts and 2 now,
    // part 2 is checked against an empty string. Extra current parts are not looked at.
    const std::string mine = i < now.parts.size() ? now.parts[i] : std::string();
    if (mine == recorded->parts[i]) continue;
    Diverge(i < names.size() ? names[i] : "digest part " + std::to_string(i));
    // Diverge has just filled divergence_, as the check above made sure none was set; the values
    // are added to that entry.
    divergence_->recorded = recorded->parts[i];
    divergence_->replayed = mine;
    divergence_->part = i;
    return;
  }
}

}  // namespace engine::replay
