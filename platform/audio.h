#pragma once
// Audio: clips, sources on scene objects, the global listener volume, and the backend service
// that actually makes sound. A source keeps its own voices (what it is playing and since when),
// so playback state is the same headless and in a window; the backend is only told to start,
// stop, move and re-level voices. Sound runs in real time: a game time scale of 0 does not
// pause it. The OpenAL backend that mixes lives in platform/audio/.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene_object.h"

namespace engine {

// Mono 16-bit samples of a clip.
struct ClipSamples {
  int sampleRate = 44100;
  std::vector<int16_t> data;
  float seconds() const {
    return sampleRate > 0 ? static_cast<float>(data.size()) / static_cast<float>(sampleRate) : 0;
  }
};

// A sound asset. length 0 means "unknown": the voice plays until stopped. Samples shorter
// than the length repeat until it is over. A clip without samples is silent wherever it plays.
struct AudioClip : Asset {
  using SampleMaker = std::function<std::shared_ptr<const ClipSamples>()>;
  std::string name;
  float length = 1.0f;
  AudioClip() = default;
  AudioClip(std::string n, float seconds) : name(std::move(n)), length(seconds) {}

  // Made the first time a backend that mixes asks, so silent runs never make them.
  std::shared_ptr<const ClipSamples> samples() const;
  void SetSamples(std::shared_ptr<const ClipSamples> s) { samples_ = std::move(s); }
  void SetSampleMaker(SampleMaker make) { make_ = std::move(make); }

 private:
  mutable std::shared_ptr<const ClipSamples> samples_;
  mutable SampleMaker make_;
};
using ClipRef = std::shared_ptr<const AudioClip>;

ClipRef MakeClip(std::string name, float lengthSeconds = 1.0f);

// How a voice sounds when it starts.
struct VoiceSettings {
  float volume = 1.0f;  // the voice's own level (source volume x one-shot scale)
  float pitch = 1.0f;
  bool loop = false;
  // Positioned at `position` and fading with distance from the listener, else heard as is.
  bool spatial = false;
  Vec3 position{0.0f};
  float minDistance = 1.0f;  // full level up to here
  float maxDistance = 500.0f;
};

// What the world's audio service does with voices. The backend applies the master volume itself.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void StartVoice(int voice, const std::string& source, const AudioClip& clip,
                          const VoiceSettings& settings) = 0;
  virtual void StopVoice(int voice) = 0;
  virtual void SetVoiceVolume(int voice, float volume) = 0;
  virtual void SetVoicePitch(int /*voice*/, float /*pitch*/) {}
  virtual void MoveVoice(int /*voice*/, Vec3 /*position*/) {}
  virtual void SetMasterVolume(float volume) = 0;
  virtual float MasterVolume() const = 0;
};

// Headless backend: keeps the master volume and makes no sound.
class SilentAudioBackend : public AudioBackend {
 public:
  void StartVoice(int, const std::string&, const AudioClip&, const VoiceSettings&) override {}
  void StopVoice(int) override {}
  void SetVoiceVolume(int, float) override {}
  void SetMasterVolume(float volume) override { master_ = volume; }
  float MasterVolume() const override { return master_; }

 private:
  float master_ = 1.0f;
};

// The world's current backend; a silent one is installed on first use.
AudioBackend& Audio();

class AudioSource : public Component {
 public:
  ClipRef clip;
  bool loop = false;
  // Off by default: scenes and templates start their sources explicitly.
  bool playOnAwake = false;
  // World sounds: heard from where the object is (following it), quieter with distance.
  // Music and interface sources stay unpositioned.
  bool spatial = false;
  float minDistance = 8.0f;
  float maxDistance = 400.0f;

  float volume() const { return volume_; }
  void SetVolume(float v);  // clamped to 0..1; applies to voices already playing
  float pitch() const { return pitch_; }
  void SetPitch(float p);  // clamped to 0.1..4; applies to voices already playing

  // Restarts the main voice with the current clip; one-shots keep playing.
  void Play();
  // Plays the clip once on top of whatever this source is playing.
  void PlayOneShot(ClipRef oneShot, float volumeScale = 1.0f);
  // Stops the main voice and every one-shot.
  void Stop();
  bool isPlaying() const;
  // Clips of the voices still sounding, main voice first.
  std::vector<ClipRef> PlayingClips() const;

  // A positioned one-shot where no source is: a temporary object that goes once it is over.
  static void PlayClipAtPoint(ClipRef clip, Vec3 position, float volume = 1.0f);

  void OnEnable() override;
  void OnUpdate() override;  // positioned voices follow the object
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Voice {
    int id;
    ClipRef clip;
    double startedAt;
    bool loop;
    float scale;
    bool oneShot;
  };
  bool Audible() const;
  bool Sounding(const Voice& v) const;
  void Prune() const;
  int StartVoice(const ClipRef& c, bool loopVoice, float scale, bool oneShot);

  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  mutable std::vector<Voice> voices_;
};

// The global audio volume (0..1), read and written by the game.
class AudioListener {
 public:
  static float volume() { return Audio().MasterVolume(); }
  static void SetVolume(float v);
};

}  // namespace engine
