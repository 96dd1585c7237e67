#pragma once
// Small sound synthesis kit for clips made in code: oscillators with pitch glides and
// envelopes, filtered noise, and the step that turns a float mix into a clip's 16-bit samples.
// Everything is deterministic: the same calls give the same samples on every run.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace engine::synth {

constexpr int kSampleRate = 44100;

enum class Wave { Sine, Triangle, Saw, Square };

// Attack in seconds, then an exponential fall to 1/1000 over `decay` seconds; sustain holds a
// level before the fall starts when hold > 0.
struct Envelope {
  float attack = 0.005f;
  float hold = 0.0f;
  float decay = 0.3f;
};

// A mono float mix. A looped track wraps what runs past its end round to its start, so a loop
// has no seam.
class Track {
 public:
  explicit Track(float seconds, bool looped = false, int sampleRate = kSampleRate);

  int rate() const { return rate_; }
  size_t size() const { return s_.size(); }
  float seconds() const { return static_cast<float>(s_.size()) / static_cast<float>(rate_); }
  std::vector<float>& samples() { return s_; }
  const std::vector<float>& samples() const { return s_; }

  // A tone from `at` for `length` seconds whose frequency glides exponentially from f0 to f1.
  void Tone(float at, float length, float f0, float f1, Wave wave, float amp, Envelope env);
  // White noise through a one-pole low-pass whose cutoff glides from c0 to c1 Hz (0: no filter).
  void Noise(float at, float length, float amp, Envelope env, float c0 = 0, float c1 = 0,
             uint32_t seed = 1);
  // Adds another track of the same rate, scaled, from `at` seconds (wrapping on a loop).
  void Mix(const Track& other, float gain, float at = 0);
  // Filters over the whole track.
  void LowPass(float cutoffHz);
  void HighPass(float cutoffHz);
  // Scales so the loudest sample is at `peak` (0..1); a silent track stays silent.
  void Normalise(float peak);
  float Peak() const;

 private:
  void Add(long i, float v);
  int rate_;
  bool looped_;
  std::vector<float> s_;
};

// The track's samples for a clip: clamped to -1..1 and rounded to 16 bits.
std::shared_ptr<const ClipSamples> ToSamples(const Track& track);

// Frequency of a note counted in semitones from A4 (440 Hz).
float Note(int semitonesFromA4);

}  // namespace engine::synth
