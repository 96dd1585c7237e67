/*
 * Builds sounds by adding tones, filtered noise and other tracks into a buffer of float samples,
 * then converts it to 16-bit clip samples. Tone, Noise and Mix write through Add, which wraps
 * positions in a looped track and discards those outside a plain one. Sums may pass 1 while
 * mixing; ToSamples clamps them, so a Normalise just before it avoids flattened peaks.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::synth {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

float Shape(Wave w, float phase) {  // phase 0..1
  switch (w) {
    case Wave::Sine:
      return std::sin(kTwoPi * phase);
    case Wave::Triangle:
      return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
    case Wave::Saw:
      return 2.0f * phase - 1.0f;
    case Wave::Square:
      return phase < 0.5f ? 1.0f : -1.0f;
  }
  return 0;
}

// ln(1000): the fall reaches -60 dB at the end of the decay.
constexpr float kFall = 6.9078f;

float Level(const Envelope& e, float t) {
  if (t < e.attack) return e.attack > 0 ? t / e.attack : 1.0f;
  t -= e.attack;
  if (t < e.hold) return 1.0f;
  t -= e.hold;
  // With a decay of 0.5 s, 0.25 s into the fall gives exp(-3.45), about 0.03 or -30 dB.
  return e.decay > 0 ? std::exp(-kFall * t / e.decay) : 0.0f;
}

float OnePoleCoefficient(float cutoff, int rate) {
  return 1.0f - std::exp(-kTwoPi * cutoff / static_cast<float>(rate));
}

}  // namespace

Track::Track(float seconds, bool looped, int sampleRate)
    : rate_(sampleRate),
      looped_(looped),
      s_(static_cast<size_t>(std::max(0.0f, seconds) * static_cast<float>(sampleRate)), 0.0f) {}

void Track::Add(long i, float v) {
  const long n = static_cast<long>(s_.size());
  if (n == 0) return;
  // The second modulo brings negative positions round: with n = 100, -1 becomes 99.
  if (looped_)
    i = ((i % n) + n) % n;
  else if (i < 0 || i >= n)
    return;
  s_[static_cast<size_t>(i)] += v;
}

void Track::Tone(float at, float length, float f0, float f1, Wave wave, float amp, Envelope env) {
  const long start = std::lround(at * static_cast<float>(rate_));
  const long count = std::lround(length * static_cast<float>(rate_));
  // Pitch glides by equal ratios: 220 to 880 Hz passes 440 halfway. With either end at 0 or below,
  // the tone stays at f0.
  const float ratio = f0 > 0 && f1 > 0 ? std::log(f1 / f0) : 0.0f;
  // A tone that fills a loop runs on through its seam; any other fades out at its very end,
  // so a cut-off tone does not click.
  const bool seamless = looped_ && count >= static_cast<long>(s_.size());
  double phase = 0;
  for (long k = 0; k < count; ++k) {
    float t = static_cast<float>(k) / static_cast<float>(rate_);
    float f = f0 * std::exp(ratio * t / std::max(length, 1e-6f));
    float tail = seamless ? 1.0f : std::min(1.0f, static_cast<float>(count - k) / (0.004f * rate_));
    Add(start + k, amp * Level(env, t) * tail * Shape(wave, static_cast<float>(phase)));
    // Phase is summed step by step rather than computed as f x t, which would give the wrong pitch
    // during a glide.
    phase += f / static_cast<double>(rate_);
    phase -= std::floor(phase);
  }
}

void Track::Noise(float at, float length, float amp, Envelope env, float c0, float c1,
                  uint32_t seed) {
  const long start = std::lround(at * static_cast<float>(rate_));
  const long count = std::lround(length * static_cast<float>(rate_));
  const bool seamless = looped_ && count >= static_cast<long>(s_.size());
  // Xorshift never leaves 0, so a zero seed is replaced to avoid constant output.
  uint32_t x = seed ? seed : 1;
  float low = 0;
  for (long k = 0; k < count; ++k) {
    x ^= x << 13;  // xorshift32
    x ^= x >> 17;
    x ^= x << 5;
    float white = static_cast<float>(x) / 2147483648.0f - 1.0f;
    float t = static_cast<float>(k) / static_cast<float>(rate_);
    float v = white;
    if (c0 > 0) {
      // The cutoff moves in a straight line from c0 to c1; a c1 of 0 or less holds c0.
      float c = c0 + (c1 > 0 ? (c1 - c0) * t / std::max(length, 1e-6f) : 0.0f);
      low += OnePoleCoefficient(c, rate_) * (white - low);
      v = low;
    }
    float tail = seamless ? 1.0f : std::min(1.0f, static_cast<float>(count - k) / (0.004f * rate_));
    Add(start + k, amp * Level(env, t) * tail * v);
  }
}

void Track::Mix(const Track& other, float gain, float at) {
  const long start = std::lround(at * static_cast<float>(rate_));
  // Samples are added one for one without resampling, so both tracks need the same rate to keep
  // pitch and length.
  for (size_t k = 0; k < other.s_.size(); ++k)
    Add(start + static_cast<long>(k), gain * other.s_[k]);
}

void Track::LowPass(float cutoffHz) {
  const float a = OnePoleCoefficient(cutoffHz, rate_);
  // A loop starts the filter from its last sample instead of silence, which softens the step at
  // the seam.
  float y = looped_ && !s_.empty() ? s_.back() : 0.0f;
  for (auto& v : s_) v = y += a * (v - y);
}

void Track::HighPass(float cutoffHz) {
  const float a = OnePoleCoefficient(cutoffHz, rate_);
  float low = 0;
  for (auto& v : s_) {
    low += a * (v - low);
    v -= low;
  }
}

float Track::Peak() const {
  float p = 0;
  for (float v : s_) p = std::max(p, std::fabs(v));
  return p;
}

void Track::Normalise(float peak) {
  float p = Peak();
  // A silent track is left alone, since its peak of 0 cannot be divided by.
  if (p <= 0) return;
  float k = std::clamp(peak, 0.0f, 1.0f) / p;
  for (auto& v : s_) v *= k;
}

std::shared_ptr<const ClipSamples> ToSamples(const Track& track) {
  auto samples = std::make_shared<ClipSamples>();
  samples->sampleRate = track.rate();
  samples->data.reserve(track.size());
  for (float v : track.samples())
    samples->data.push_back(
        static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
  return samples;
}

float Note(int semitonesFromA4) {
  // Twelve semitones double the frequency: 12 gives 880 Hz, -12 gives 220.
  return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f);
}

}  // namespace engine::synth
