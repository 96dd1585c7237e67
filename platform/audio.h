#pragma once
// Audio: clips, sources on scene objects, the global listener volume, and the backend service
// that actually makes sound. A source keeps its own voices (what it is playing and since when),
// so playback state is the same headless and in a window; the backend is only told to start,
// stop and re-level voices. Sound runs in real time: a game time scale of 0 does not pause it.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene_object.h"

namespace engine {

// A sound asset. length 0 means "unknown": the voice plays until stopped.
struct AudioClip : Asset {
  std::string name;
  float length = 1.0f;
  AudioClip() = default;
  AudioClip(std::string n, float seconds) : name(std::move(n)), length(seconds) {}
};
using ClipRef = std::shared_ptr<const AudioClip>;

ClipRef MakeClip(std::string name, float lengthSeconds = 1.0f);

// What the world's audio service does with voices. volume is the voice's own level (source
// volume x one-shot scale); the backend applies the master volume itself.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void StartVoice(int voice, const std::string& source, const AudioClip& clip, float volume,
                          bool loop) = 0;
  virtual void StopVoice(int voice) = 0;
  virtual void SetVoiceVolume(int voice, float volume) = 0;
  virtual void SetMasterVolume(float volume) = 0;
  virtual float MasterVolume() const = 0;
};

// Headless backend: keeps the master volume and makes no sound.
class SilentAudioBackend : public AudioBackend {
 public:
  void StartVoice(int, const std::string&, const AudioClip&, float, bool) override {}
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

  float volume() const { return volume_; }
  void SetVolume(float v);  // clamped to 0..1; applies to voices already playing

  // Restarts the main voice with the current clip; one-shots keep playing.
  void Play();
  // Plays the clip once on top of whatever this source is playing.
  void PlayOneShot(ClipRef oneShot, float volumeScale = 1.0f);
  // Stops the main voice and every one-shot.
  void Stop();
  bool isPlaying() const;
  // Clips of the voices still sounding, main voice first.
  std::vector<ClipRef> PlayingClips() const;

  void OnEnable() override;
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
  mutable std::vector<Voice> voices_;
};

// The global audio volume (0..1), read and written by the game.
class AudioListener {
 public:
  static float volume() { return Audio().MasterVolume(); }
  static void SetVolume(float v);
};

}  // namespace engine
