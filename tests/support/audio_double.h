#pragma once
// Recording audio backend: every voice started, stopped, moved or re-levelled, and the master
// volume.
// Install it with RecordingAudio::Install() after the world fixture has made a fresh world.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/world.h"

namespace testsupport {

class RecordingAudio : public engine::AudioBackend {
 public:
  struct Voice {
    int id;
    std::string source;
    std::string clip;
    float volume;
    bool loop;
    bool stopped = false;
    float pitch = 1.0f;
    bool spatial = false;
    engine::Vec3 position{0.0f};
  };

  static RecordingAudio& Install() {
    auto backend = std::make_shared<RecordingAudio>();
    engine::World::Get().SetService<engine::AudioBackend>(backend);
    return *backend;
  }

  void StartVoice(int voice, const std::string& source, const engine::AudioClip& clip,
                  const engine::VoiceSettings& s) override {
    voices.push_back(
        {voice, source, clip.name, s.volume, s.loop, false, s.pitch, s.spatial, s.position});
  }
  void StopVoice(int voice) override {
    if (auto* v = Find(voice)) v->stopped = true;
  }
  void SetVoiceVolume(int voice, float volume) override {
    if (auto* v = Find(voice)) v->volume = volume;
  }
  void SetVoicePitch(int voice, float pitch) override {
    if (auto* v = Find(voice)) v->pitch = pitch;
  }
  void MoveVoice(int voice, engine::Vec3 position) override {
    if (auto* v = Find(voice)) v->position = position;
  }
  void SetMasterVolume(float volume) override {
    master = volume;
    masterWrites.push_back(volume);
  }
  float MasterVolume() const override { return master; }

  // Clip names started on a source, in order (voices stopped since included).
  std::vector<std::string> StartedOn(const std::string& source) const {
    std::vector<std::string> out;
    for (auto& v : voices)
      if (v.source == source) out.push_back(v.clip);
    return out;
  }
  // Voices on a source that were started and not stopped by the game.
  std::vector<Voice> LiveOn(const std::string& source) const {
    std::vector<Voice> out;
    std::copy_if(voices.begin(), voices.end(), std::back_inserter(out),
                 [&](const Voice& v) { return v.source == source && !v.stopped; });
    return out;
  }

  std::vector<Voice> voices;
  std::vector<float> masterWrites;
  float master = 1.0f;

 private:
  Voice* Find(int id) {
    for (auto& v : voices)
      if (v.id == id) return &v;
    return nullptr;
  }
};

}  // namespace testsupport
