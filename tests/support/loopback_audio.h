#pragma once
// What a player would hear, without a sound card: the OpenAL backend on its loopback device,
// installed as the world's audio, with helpers that mix a stretch of time and measure it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio/openal_audio.h"
#include "platform/audio/synth.h"
#include "platform/world.h"

namespace testsupport {

constexpr int kMixRate = 44100;

struct Mix {
  std::vector<float> frames;  // interleaved left, right
  double Rms(int channel) const {
    double sum = 0;
    size_t n = frames.size() / 2;
    for (size_t i = 0; i < n; ++i) sum += double(frames[2 * i + channel]) * frames[2 * i + channel];
    return n ? std::sqrt(sum / double(n)) : 0;
  }
  double Rms() const { return std::sqrt((Rms(0) * Rms(0) + Rms(1) * Rms(1)) / 2); }
  float Peak() const {
    float p = 0;
    for (float v : frames) p = std::max(p, std::fabs(v));
    return p;
  }
  // Sign changes of the left channel per second: twice the frequency of a pure tone.
  double CrossingsPerSecond() const {
    size_t n = frames.size() / 2, count = 0;
    for (size_t i = 1; i < n; ++i) count += (frames[2 * i] >= 0) != (frames[2 * i - 2] >= 0);
    return n ? double(count) * kMixRate / double(n) : 0;
  }
};

// Silence, as far as anyone could hear.
constexpr double kSilent = 1e-4;

inline std::shared_ptr<engine::OpenAlAudio> InstallLoopback(engine::OpenAlOptions options = {}) {
  std::string why;
  auto audio = engine::OpenAlAudio::OpenLoopback(kMixRate, why, options);
  EXPECT_TRUE(audio) << why;
  if (audio) engine::OpenAlAudio::Install(engine::World::Get(), audio);
  return audio;
}

inline Mix Render(engine::OpenAlAudio& audio, double seconds) {
  Mix m;
  int frames = static_cast<int>(seconds * kMixRate);
  m.frames.resize(static_cast<size_t>(frames) * 2);
  audio.Render(m.frames.data(), frames);
  return m;
}

// A clip with real samples: a steady tone of `seconds` (0: a second, played until stopped).
inline engine::ClipRef ToneClip(const std::string& name, float seconds, float hz = 440) {
  using namespace engine::synth;
  const float made = seconds > 0 ? seconds : 1.0f;
  Track t(made, seconds <= 0);
  t.Tone(0, made, hz, hz, Wave::Sine, 0.8f, {0.001f, made, 0.01f});
  auto clip = std::make_shared<engine::AudioClip>(name, seconds);
  clip->SetSamples(ToSamples(t));
  return clip;
}

}  // namespace testsupport
