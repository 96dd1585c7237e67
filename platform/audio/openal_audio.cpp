/*
 * Maps voice ids onto a fixed pool of OpenAL sources created up front. StartVoice records a voice
 * and Attach takes a source from the pool, or from the quietest voice when the pool is empty;
 * Release puts it back. Update runs each frame to move the listener, drop finished voices and hand
 * free sources to waiting loops. A voice without a source stays in the map only if it is endless,
 * and its settings are kept current so it can start again with them. Calls that reach OpenAL first
 * make this device's context current.
 */
#include "platform/audio/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/log.h"
#include "platform/world.h"

namespace engine {

struct OpenAlAudio::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool canTellLoss = false;
  LPALCRENDERSAMPLESSOFT render = nullptr;

  // The current context is shared by the whole process, so with two devices open the AL calls
  // would otherwise land on whichever was used last.
  void Use() const {
    if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }
  ~Device() {
    if (context) {
      // A context has to stop being current before it is destroyed, and the device can close only
      // once its contexts are gone.
      if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }
};

namespace {

// OpenAL looks down -z with x to the right; the engine looks down +z.
void ToAl(Vec3 v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

std::string AlcError(ALCdevice* device, const char* what) {
  ALCenum e = alcGetError(device);
  const ALCchar* text = e != ALC_NO_ERROR ? alcGetString(device, e) : nullptr;
  return text ? std::string(what) + ": " + text : std::string(what);
}

// Finishes a device: a context with the source count asked for, made current.
bool MakeContext(ALCdevice* device, std::vector<ALCint> attrs, const OpenAlOptions& options,
                 ALCcontext*& context, std::string& why) {
  // Many sounds at once are squeezed under full scale rather than clipped.
  attrs.push_back(ALC_OUTPUT_LIMITER_SOFT);
  attrs.push_back(ALC_TRUE);
  if (options.maxSources > 0) {
    attrs.push_back(ALC_MONO_SOURCES);
    attrs.push_back(options.maxSources);
    attrs.push_back(ALC_STEREO_SOURCES);
    attrs.push_back(0);
  }
  attrs.push_back(0);
  context = alcCreateContext(device, attrs.data());
  if (!context || !alcMakeContextCurrent(context)) {
    why = AlcError(device, "no audio context");
    return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<OpenAlAudio> OpenAlAudio::OpenDefault(std::string& why, OpenAlOptions options) {
  auto d = std::make_unique<Device>();
  d->device = alcOpenDevice(nullptr);
  if (!d->device) {
    why = "no sound device";
    return nullptr;
  }
  // On failure d goes out of scope here, and its destructor frees whatever context and device were
  // made.
  if (!MakeContext(d->device, {}, options, d->context, why)) return nullptr;
  d->canTellLoss = alcIsExtensionPresent(d->device, "ALC_EXT_disconnect") == ALC_TRUE;
  return std::shared_ptr<OpenAlAudio>(new OpenAlAudio(std::move(d), options));
}

std::shared_ptr<OpenAlAudio> OpenAlAudio::OpenLoopback(int sampleRate, std::string& why,
                                                       OpenAlOptions options) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    why = "OpenAL has no loopback device";
    return nullptr;
  }
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
      alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  auto d = std::make_unique<Device>();
  d->render =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  d->device = open && d->render ? open(nullptr) : nullptr;
  if (!d->device) {
    why = "no loopback device";
    return nullptr;
  }
  if (!supported || !supported(d->device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    why = "the loopback device cannot mix stereo floats at that rate";
    return nullptr;
  }
  // Plain stereo panning: no head-related filtering, so left and right are what they seem.
  std::vector<ALCint> attrs = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               sampleRate,
                               ALC_HRTF_SOFT,
                               ALC_FALSE};
  if (!MakeContext(d->device, attrs, options, d->context, why)) return nullptr;
  return std::shared_ptr<OpenAlAudio>(new OpenAlAudio(std::move(d), options));
}

void OpenAlAudio::Install(World& world, std::shared_ptr<OpenAlAudio> audio) {
  if (!audio) return;
  // Carries the old backend's master volume over, so a level set before the switch still holds.
  if (auto* before = world.Service<AudioBackend>()) audio->SetMasterVolume(before->MasterVolume());
  // The poller holds a weak pointer: it must not keep the backend, and its device, alive once the
  // world has let go of the service.
  std::weak_ptr<OpenAlAudio> weak = audio;
  world.SetService<AudioBackend>(std::shared_ptr<AudioBackend>(std::move(audio)));
  world.AddPoller([weak] {
    if (auto a = weak.lock()) a->Update();
  });
}

OpenAlAudio::OpenAlAudio(std::unique_ptr<Device> device, OpenAlOptions options)
    : device_(std::move(device)) {
  device_->Use();
  ALCint mono = 0;
  alcGetIntegerv(device_->device, ALC_MONO_SOURCES, 1, &mono);
  // 256 is used when the device reports no count. The option can only lower the limit: with 256
  // reported, asking for 32 gives 32 and asking for 1000 gives 256.
  int limit = mono > 0 ? mono : 256;
  if (options.maxSources > 0) limit = std::min(limit, options.maxSources);
  alGetError();
  // Sources are made one at a time, so the first failure ends the loop with those already made
  // still usable; the pool size becomes the real limit.
  for (int i = 0; i < limit; ++i) {
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) break;
    pool_.push_back(s);
  }
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alDopplerFactor(0.0f);  // nothing reports velocities; a moving car is not a siren
  alListenerf(AL_GAIN, master_);
}

OpenAlAudio::~OpenAlAudio() {
  device_->Use();
  // Order matters: Release unbinds buffers from sources, and OpenAL refuses to delete a buffer
  // that a source still holds.
  for (auto& [id, v] : voices_) Release(v);
  for (ALuint s : pool_) alDeleteSources(1, &s);
  for (auto& [key, entry] : buffers_) alDeleteBuffers(1, &entry.second);
}

// ---- Voices

bool OpenAlAudio::Voice::endless() const {
  return std::isinf(endsAt);
}

unsigned OpenAlAudio::Buffer(const std::shared_ptr<const ClipSamples>& samples) {
  // Keyed by address, so clips sharing samples share one buffer. The entry also keeps the samples
  // alive, so their address cannot be reused by other samples while the entry exists.
  auto it = buffers_.find(samples.get());
  if (it != buffers_.end()) return it->second.second;
  ALuint b = 0;
  alGetError();
  alGenBuffers(1, &b);
  if (alGetError() != AL_NO_ERROR) return 0;
  alBufferData(b, AL_FORMAT_MONO16, samples->data.data(),
               static_cast<ALsizei>(samples->data.size() * sizeof(int16_t)), samples->sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &b);
    return 0;
  }
  buffers_.emplace(samples.get(), std::make_pair(samples, b));
  return b;
}

float OpenAlAudio::Loudness(const Voice& v) const {
  const auto& s = v.settings;
  if (!s.spatial) return s.volume;
  float ref = std::max(s.minDistance, 1e-3f);
  // With minDistance 8, maxDistance 400 and volume 1, a voice 80 away gives 8 / 80 = 0.1; nearer
  // than 8 it stays at 1, and past 400 it stops falling at 0.02.
  float d = std::clamp(glm::length(s.position - listener_), ref, std::max(ref, s.maxDistance));
  return s.volume * ref / d;  // the inverse clamped model with a roll-off of 1
}

void OpenAlAudio::Place(unsigned source, const VoiceSettings& s) const {
  ALfloat at[3] = {0, 0, 0};
  if (s.spatial) ToAl(s.position, at);
  // An unpositioned voice sits at the listener's own origin with no roll-off, so it is heard the
  // same wherever the camera goes.
  alSourcei(source, AL_SOURCE_RELATIVE, s.spatial ? AL_FALSE : AL_TRUE);
  alSourcefv(source, AL_POSITION, at);
  alSourcef(source, AL_ROLLOFF_FACTOR, s.spatial ? 1.0f : 0.0f);
  alSourcef(source, AL_REFERENCE_DISTANCE, std::max(s.minDistance, 1e-3f));
  alSourcef(source, AL_MAX_DISTANCE, std::max(s.minDistance, s.maxDistance));
}

bool OpenAlAudio::Attach(Voice& v) {
  if (pool_.empty()) {
    // Full: the quietest sounding voice gives way, unless the new one is quieter still.
    auto victim = voices_.end();
    float least = std::numeric_limits<float>::max();
    // The voice being attached is already in the map, so it is left out; among equally loud ones
    // the oldest start gives way.
    for (auto it = voices_.begin(); it != voices_.end(); ++it)
      if (it->second.source && &it->second != &v) {
        float l = Loudness(it->second);
        if (victim == voices_.end() || l < least ||
            (l == least && it->second.order < victim->second.order)) {
          least = l;
          victim = it;
        }
      }
    if (!toldDropping_) {
      toldDropping_ = true;
      Debug::Log("audio: more sounds at once than the device's " + std::to_string(sourceLimit()) +
                 " sources; the quietest are dropped");
    }
    // An equally loud newcomer wins: only a strictly louder minimum turns it away. No victim at
    // all means there is nothing to take a source from.
    if (victim == voices_.end() || least > Loudness(v)) return false;
    // Release puts the source back in the pool for the code below. Erasing a map entry leaves
    // references to other entries valid, so v can still be used.
    Release(victim->second);
    // A dropped one-shot is over; a dropped loop waits for a source.
    if (!victim->second.endless()) voices_.erase(victim);
  }
  ALuint buffer = Buffer(v.samples);
  if (!buffer) return false;
  ALuint s = pool_.back();
  pool_.pop_back();
  ++busy_;
  v.source = s;
  alGetError();
  alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcei(s, AL_LOOPING, v.repeat ? AL_TRUE : AL_FALSE);
  alSourcef(s, AL_GAIN, v.settings.volume);
  alSourcef(s, AL_PITCH, v.settings.pitch);
  Place(s, v.settings);
  alSourcePlay(s);
  if (alGetError() != AL_NO_ERROR) {
    Release(v);
    return false;
  }
  return true;
}

void OpenAlAudio::Release(Voice& v) {
  if (!v.source) return;
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, 0);
  pool_.push_back(v.source);
  --busy_;
  v.source = 0;
}

void OpenAlAudio::StartVoice(int voice, const std::string& /*source*/, const AudioClip& clip,
                             const VoiceSettings& settings) {
  if (lost_) return;
  auto samples = clip.samples();
  if (!samples || samples->data.empty()) return;
  device_->Use();
  StopVoice(voice);
  Voice v;
  v.samples = std::move(samples);
  v.settings = settings;
  // The clip's length rules: samples shorter than it start over, and a clip of length 0
  // plays until it is stopped.
  const bool untilStopped = settings.loop || clip.length <= 0;
  // Samples of 0.4 s in a clip of 1 s repeat until endsAt; the 0.01 s of slack keeps a rounding
  // difference, such as 0.995 s against 1 s, from starting a second pass.
  v.repeat = untilStopped || clip.length > v.samples->seconds() + 0.01f;
  v.endsAt = untilStopped ? std::numeric_limits<double>::infinity()
                          : World::Get().unscaledTime() + clip.length;
  v.order = ++started_;
  auto& placed = voices_[voice] = std::move(v);
  // Without a source, an endless voice stays in the map for Update to retry, while a one-shot is
  // forgotten.
  if (!Attach(placed) && !placed.endless()) voices_.erase(voice);
}

void OpenAlAudio::StopVoice(int voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  device_->Use();
  Release(it->second);
  voices_.erase(it);
}

void OpenAlAudio::SetVoiceVolume(int voice, float volume) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.settings.volume = volume;
  device_->Use();
  if (it->second.source) alSourcef(it->second.source, AL_GAIN, volume);
}

void OpenAlAudio::SetVoicePitch(int voice, float pitch) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.settings.pitch = pitch;
  device_->Use();
  if (it->second.source) alSourcef(it->second.source, AL_PITCH, pitch);
}

void OpenAlAudio::MoveVoice(int voice, Vec3 position) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.settings.position = position;
  if (!it->second.source || !it->second.settings.spatial) return;
  device_->Use();
  ALfloat at[3];
  ToAl(position, at);
  alSourcefv(it->second.source, AL_POSITION, at);
}

void OpenAlAudio::SetMasterVolume(float volume) {
  master_ = volume;
  if (lost_) return;
  device_->Use();
  alListenerf(AL_GAIN, volume);
}

// ---- Each frame

void OpenAlAudio::FollowCamera() {
  auto* cam = camera_.get();
  // The scene is searched again only when the remembered camera is gone or inactive; with none
  // found, the listener stands at the origin facing +z.
  if (!cam || !cam->isActiveAndEnabled()) {
    cam = FindObjectOfType<Camera>();
    camera_ = cam;
  }
  Vec3 at{0.0f}, forward{0, 0, 1}, up{0, 1, 0};
  if (cam) {
    at = cam->transform().position();
    forward = cam->transform().forward();
    up = cam->transform().up();
  }
  // Kept in engine coordinates, because Loudness compares it with voice positions that have not
  // been flipped for OpenAL.
  listener_ = at;
  ALfloat pos[3], orientation[6];
  ToAl(at, pos);
  ToAl(forward, orientation);
  ToAl(up, orientation + 3);
  alListenerfv(AL_POSITION, pos);
  alListenerfv(AL_ORIENTATION, orientation);
}

void OpenAlAudio::LoseDevice(const char* why) {
  // Set first and never cleared: from here StartVoice and Update return early, and with the map
  // emptied below the other voice calls find nothing.
  lost_ = true;
  Debug::Log(std::string("audio: the sound device is gone (") + why + "); the game goes on silent");
  for (auto& [id, v] : voices_) Release(v);
  voices_.clear();
}

void OpenAlAudio::Update() {
  if (lost_) return;
  device_->Use();
  if (device_->canTellLoss) {
    ALCint connected = 1;
    alcGetIntegerv(device_->device, ALC_CONNECTED, 1, &connected);
    if (!connected) {
      LoseDevice("disconnected");
      return;
    }
  }
  FollowCamera();

  std::vector<std::pair<float, int>> waiting;
  const double now = World::Get().unscaledTime();
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    // A repeating source never stops by itself, so the clock ends it; an endless voice has endsAt
    // at infinity and never meets this test.
    if (now >= v.endsAt) {  // its clip is over
      Release(v);
      it = voices_.erase(it);
      continue;
    }
    if (!v.source) {
      waiting.push_back({Loudness(v), it->first});
      ++it;
      continue;
    }
    ALint state = AL_PLAYING;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {  // a one-shot that ran out
      Release(v);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
  // Dropped loops come back, loudest first, while sources are free.
  std::sort(waiting.begin(), waiting.end(), [](auto& a, auto& b) { return a.first > b.first; });
  // Checking the pool before each Attach keeps it from taking a source from a sounding voice,
  // which it does when the pool is empty.
  for (auto& [loudness, id] : waiting) {
    if (pool_.empty()) break;
    auto it = voices_.find(id);
    if (it != voices_.end()) Attach(it->second);
  }
}

void OpenAlAudio::Render(float* stereo, int frames) {
  // Only a loopback device sets render; on the default output this does nothing. The caller's
  // buffer must hold 2 x frames floats.
  if (!device_->render || frames <= 0) return;
  device_->render(device_->device, stereo, frames);
}

}  // namespace engine
