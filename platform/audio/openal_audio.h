#pragma once
// The audio backend that makes sound: every voice an OpenAL Soft source, world voices placed
// where their object is and fading with distance, the listener on the active camera, the master
// volume as the listener's gain. Opens the system's default output (the window host) or a
// loopback device that mixes into buffers the caller asks for (tests, benchmarks).
//
// Faults never stop the game: a device that goes away mid-game leaves it silent with one line;
// when more voices sound than the device has sources, the quietest go first (a looping voice
// comes back when a source frees), with one line the first time.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"
#include "platform/vehicle_kit.h"

namespace engine {

class World;

struct OpenAlOptions {
  // Most sources to use; 0 takes what the device gives.
  int maxSources = 0;
};

class OpenAlAudio : public AudioBackend {
 public:
  // The system's default output; null, with the reason in why, when there is none.
  static std::shared_ptr<OpenAlAudio> OpenDefault(std::string& why, OpenAlOptions options = {});
  // A loopback device mixing stereo float frames at sampleRate; see Render.
  static std::shared_ptr<OpenAlAudio> OpenLoopback(int sampleRate, std::string& why,
                                                   OpenAlOptions options = {});
  // Makes it the world's audio backend, synced once a frame after the components have run.
  static void Install(World& world, std::shared_ptr<OpenAlAudio> audio);

  ~OpenAlAudio() override;
  OpenAlAudio(const OpenAlAudio&) = delete;
  OpenAlAudio& operator=(const OpenAlAudio&) = delete;

  void StartVoice(int voice, const std::string& source, const AudioClip& clip,
                  const VoiceSettings& settings) override;
  void StopVoice(int voice) override;
  void SetVoiceVolume(int voice, float volume) override;
  void SetVoicePitch(int voice, float pitch) override;
  void MoveVoice(int voice, Vec3 position) override;
  void SetMasterVolume(float volume) override;
  float MasterVolume() const override { return master_; }

  // Once a frame: the listener follows the active camera, finished one-shots give their sources
  // back, dropped loops take free ones again, and a lost device is noticed.
  void Update();
  // Loopback only: mixes the next frames into interleaved stereo floats (left, right).
  void Render(float* stereo, int frames);

  bool connected() const { return !lost_; }
  int sourceLimit() const { return static_cast<int>(pool_.size() + busy_); }
  int sourcesInUse() const { return busy_; }
  int voices() const { return static_cast<int>(voices_.size()); }

 private:
  struct Device;
  struct Voice {
    std::shared_ptr<const ClipSamples> samples;
    VoiceSettings settings;
    unsigned source = 0;  // 0: none (dropped, or waiting for a source)
    long order = 0;
    bool repeat = false;  // the samples start over until the voice ends
    double endsAt = 0;    // real time; infinite for a loop
    bool endless() const;
  };
  OpenAlAudio(std::unique_ptr<Device> device, OpenAlOptions options);

  unsigned Buffer(const std::shared_ptr<const ClipSamples>& samples);
  bool Attach(Voice& v);  // gives the voice a source and starts it; false when none is had
  void Release(Voice& v);
  float Loudness(const Voice& v) const;  // its level at the listener, for choosing what goes
  void Place(unsigned source, const VoiceSettings& s) const;
  void FollowCamera();
  void LoseDevice(const char* why);

  std::unique_ptr<Device> device_;
  std::vector<unsigned> pool_;  // free sources
  int busy_ = 0;
  std::unordered_map<int, Voice> voices_;
  std::unordered_map<const ClipSamples*, std::pair<std::shared_ptr<const ClipSamples>, unsigned>>
      buffers_;
  float master_ = 1.0f;
  Vec3 listener_{0.0f};
  Ref<Camera> camera_;
  long started_ = 0;
  bool lost_ = false;
  bool toldDropping_ = false;
};

}  // namespace engine
