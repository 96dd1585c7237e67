/*
 * Builds effects, music and engine loops from synthesised tones and noise. Clip looks a name up in
 * Recipes and gives the new clip a sample maker, so nothing is computed until that maker runs. The
 * maker goes through Make, which runs the recipe once for a given name and length and keeps the
 * result in Made for later clips. EngineLoop follows the same path with a voice number hashed from
 * the car's name. Both record their clips in HandedOut, which PrepareAll walks to make samples
 * early, so it has to run after the clips are created.
 */
#include "scenes/sound_bank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "platform/audio.h"
#include "platform/audio/synth.h"

namespace game::scenes::sounds {

namespace {

using engine::synth::Envelope;
using engine::synth::Note;
using engine::synth::Track;
using engine::synth::Wave;

// Peaks: effects stand out, the interface stays polite, music sits under both.
constexpr float kEffectPeak = 0.8f;
constexpr float kInterfacePeak = 0.5f;
constexpr float kMusicPeak = 0.5f;
constexpr float kEnginePeak = 0.5f;

// A repeatable draw for scattering the bits of a sound (glass, debris).
struct Scatter {
  // The state doubles as the seed: a recipe that starts from the same number draws the same values
  // on every run.
  uint32_t x;
  float Next(float lo, float hi) {
    // The unsigned product wraps at 32 bits. Dropping the low 8 bits leaves 24, which a float
    // holds exactly, so the fraction runs from 0 to just under 1: a shifted value of 8388608 gives
    // 0.5, halfway between lo and hi.
    x = x * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(x >> 8) / 16777216.0f;
  }
};

// A length of zero or less means the caller sets none, and the recipe's own length applies.
float Len(float seconds, float fallback) {
  return seconds > 0 ? seconds : fallback;
}

// ---- Interface

Track Click(float s) {
  // Longer requests are cut to 0.1 s, so a click stays short whatever length the scene names.
  Track t(std::min(Len(s, 0.1f), 0.1f));
  t.Noise(0, 0.012f, 0.5f, {0.0005f, 0, 0.008f}, 6000);
  t.Tone(0, 0.06f, 1900, 1300, Wave::Sine, 0.6f, {0.001f, 0, 0.045f});
  t.Normalise(kInterfacePeak);
  return t;
}

Track Coin(float s) {
  Track t(Len(s, 0.3f));
  t.Tone(0, 0.08f, Note(14), Note(14), Wave::Square, 0.3f, {0.002f, 0.05f, 0.03f});
  // The second note is five semitones higher and enters 0.01 s before the first ends, which leaves
  // no gap between them.
  t.Tone(0.07f, t.seconds() - 0.07f, Note(19), Note(19), Wave::Square, 0.3f,
         {0.002f, 0.02f, t.seconds() - 0.1f});
  t.LowPass(5000);
  t.Normalise(kInterfacePeak);
  return t;
}

Track CoinPop(float s) {
  Track t(Len(s, 0.3f));
  t.Tone(0, 0.12f, 600, 1600, Wave::Sine, 0.7f, {0.002f, 0, 0.12f});
  t.Tone(0.05f, 0.2f, 1600, 1650, Wave::Triangle, 0.3f, {0.002f, 0, 0.18f});
  t.Normalise(kInterfacePeak);
  return t;
}

Track Beep(float s, float freq, Wave wave) {
  Track t(Len(s, 0.2f));
  // Hold and release are shares of the length, so the shape stretches with the clip: at 0.2 s the
  // tone holds for 0.1 s and fades over 0.08 s, done before the end.
  t.Tone(0, t.seconds(), freq, freq, wave, 0.5f, {0.003f, t.seconds() * 0.5f, t.seconds() * 0.4f});
  t.LowPass(4000);
  t.Normalise(kInterfacePeak);
  return t;
}

// Ticks while a reward counts up; a clip that plays until stopped repeats a second of them.
Track CoinsCounting(float s) {
  Track t(Len(s, 1.0f), s <= 0);
  int i = 0;
  // No tick starts in the last 0.04 s. One second holds 14 ticks, the last at 0.91 s, and since
  // that is an even number the alternation of 2000 and 2400 Hz carries on when the clip repeats.
  for (float at = 0; at + 0.04f < t.seconds(); at += 0.07f, ++i)
    t.Tone(at, 0.05f, i % 2 ? 2400.0f : 2000.0f, 2000, Wave::Triangle, 0.4f, {0.001f, 0, 0.035f});
  t.Normalise(kInterfacePeak);
  return t;
}

Track Purchase(float s) {
  Track t(Len(s, 0.8f));
  t.Noise(0, 0.08f, 0.4f, {0.001f, 0, 0.06f}, 7000);
  for (auto [at, f] : {std::pair{0.0f, Note(22)}, std::pair{0.12f, Note(27)}}) {
    t.Tone(at, t.seconds() - at, f, f, Wave::Sine, 0.5f, {0.002f, 0, 0.55f});
    // A partial at 2.76 times the pitch is no whole multiple of it, which makes the note ring like
    // metal. It fades sooner than the main tone.
    t.Tone(at, t.seconds() - at, f * 2.76f, f * 2.76f, Wave::Sine, 0.15f, {0.002f, 0, 0.25f});
  }
  t.Normalise(kInterfacePeak + 0.1f);
  return t;
}

// ---- Pickups and money

Track Arpeggio(float s, std::initializer_list<int> notes, float step, Wave wave, float peak) {
  Track t(Len(s, 0.6f));
  float at = 0;
  for (int n : notes) {
    // Notes ring on to the end of the clip, so later ones stack on earlier ones and the run grows
    // into a chord.
    t.Tone(at, t.seconds() - at, Note(n), Note(n), wave, 0.5f, {0.004f, 0.04f, 0.3f});
    at += step;
  }
  t.Normalise(peak);
  return t;
}

Track OilPickup(float s) {
  Track t(Len(s, 0.6f));
  t.Tone(0, 0.2f, 260, 140, Wave::Sine, 0.7f, {0.004f, 0.05f, 0.14f});
  t.Tone(0.18f, 0.3f, 220, 110, Wave::Sine, 0.6f, {0.004f, 0.05f, 0.22f});
  t.Tone(0, 0.45f, 520, 230, Wave::Triangle, 0.15f, {0.004f, 0, 0.4f});
  t.Normalise(kEffectPeak - 0.1f);
  return t;
}

Track CompanionPickup(float s) {
  Track t(Len(s, 0.8f));
  t.Tone(0, 0.25f, Note(-2), Note(-2), Wave::Saw, 0.4f, {0.01f, 0.12f, 0.1f});
  t.Tone(0.22f, t.seconds() - 0.22f, Note(5), Note(5), Wave::Saw, 0.4f, {0.01f, 0.15f, 0.35f});
  t.LowPass(2200);
  t.Normalise(kEffectPeak - 0.1f);
  return t;
}

Track MoneyRising(float s) {
  Track t(Len(s, 1.0f));
  const int notes[] = {3, 5, 7, 10, 12, 15, 17, 19, 22};
  float at = 0;
  for (int n : notes) {
    // Notes that would start past the end are dropped, which also keeps the durations below
    // positive. The ninth note starts at about 0.48 s, so a clip shorter than that loses the top
    // of the run.
    if (at >= t.seconds()) break;
    t.Tone(at, t.seconds() - at, Note(n), Note(n), Wave::Sine, 0.4f, {0.002f, 0, 0.25f});
    t.Tone(at, 0.1f, Note(n + 12), Note(n + 12), Wave::Triangle, 0.12f, {0.002f, 0, 0.08f});
    at += 0.06f;
  }
  t.Normalise(kInterfacePeak);
  return t;
}

// ---- Weapons and damage

Track GunShot(float s) {
  Track t(Len(s, 0.3f));
  t.Noise(0, 0.025f, 0.6f, {0.0003f, 0, 0.02f}, 0, 0, 7);
  t.Noise(0, t.seconds(), 1.0f, {0.0005f, 0, 0.14f}, 3500, 700, 11);
  t.Tone(0, 0.16f, 170, 48, Wave::Sine, 0.9f, {0.001f, 0, 0.12f});
  t.Normalise(kEffectPeak);
  return t;
}

Track RocketLaunch(float s) {
  Track t(Len(s, 1.0f));
  const float l = t.seconds();
  t.Tone(0, 0.3f, 110, 40, Wave::Sine, 0.9f, {0.002f, 0, 0.25f});
  // The rush of noise is shaped by shares of the length and stretches with a longer clip, while
  // the thump above keeps its fixed 0.3 s.
  t.Noise(0, l, 0.8f, {0.04f, l * 0.2f, l * 0.7f}, 400, 2600, 5);
  t.Noise(0, l, 0.2f, {0.1f, l * 0.3f, l * 0.5f}, 0, 0, 9);
  t.Normalise(kEffectPeak);
  return t;
}

Track HitImpact(float s) {
  Track t(Len(s, 0.35f));
  const float partials[][3] = {
      {420, 0.5f, 0.25f}, {1130, 0.35f, 0.16f}, {1870, 0.25f, 0.1f}, {2650, 0.15f, 0.07f}};
  // Each row is frequency, level and decay time. Higher partials are quieter and die sooner, as in
  // struck metal, and the pitch sags by 2 percent.
  for (auto& p : partials)
    t.Tone(0, t.seconds(), p[0], p[0] * 0.98f, Wave::Sine, p[1], {0.0005f, 0, p[2]});
  t.Noise(0, 0.03f, 0.6f, {0.0003f, 0, 0.02f}, 5000, 0, 3);
  t.Tone(0, 0.12f, 130, 60, Wave::Sine, 0.6f, {0.001f, 0, 0.1f});
  t.Normalise(kEffectPeak - 0.05f);
  return t;
}

Track Explosion(float s) {
  Track t(Len(s, 1.5f));
  const float l = t.seconds();
  t.Noise(0, l, 1.0f, {0.004f, 0.06f, l * 0.85f}, 1400, 120, 21);
  t.Tone(0, std::min(l, 0.9f), 75, 28, Wave::Sine, 1.0f, {0.003f, 0.05f, 0.7f});
  // The fixed seed makes the crackle the same in every explosion of one length. At 1.5 s the bits
  // start between 0.08 and 0.9 s.
  Scatter r{42};
  for (int i = 0; i < 14; ++i) {  // debris crackling after the blast
    float at = r.Next(0.08f, l * 0.6f);
    t.Noise(at, 0.05f, r.Next(0.1f, 0.35f), {0.001f, 0, 0.04f}, 2500, 0, 100 + i);
  }
  t.Normalise(kEffectPeak + 0.05f);
  return t;
}

Track GlassBreak(float s) {
  Track t(Len(s, 1.0f));
  const float l = t.seconds();
  t.Noise(0, std::min(l, 0.4f), 0.8f, {0.001f, 0, 0.3f}, 0, 0, 31);
  Scatter r{7};
  for (int i = 0; i < 28; ++i) {  // shards ringing as they land
    // Start, pitch and decay are drawn in separate statements because C++ leaves the order of
    // evaluating call arguments open. Moving these draws into the call could change the sound
    // between compilers.
    float at = r.Next(0.0f, l * 0.7f);
    float f = r.Next(2500, 7000);
    float d = r.Next(0.05f, 0.16f);
    // A shard that lands late is cut to the time left in the clip.
    t.Tone(at, std::min(d * 1.2f, l - at), f, f, Wave::Sine, r.Next(0.1f, 0.3f), {0.0005f, 0, d});
  }
  t.HighPass(900);
  t.Normalise(kEffectPeak - 0.1f);
  return t;
}

Track NosBoost(float s) {
  Track t(Len(s, 0.9f));
  const float l = t.seconds();
  t.Noise(0, l, 0.7f, {0.04f, l * 0.3f, l * 0.6f}, 1500, 6000, 13);
  t.Tone(0, l, 110, 330, Wave::Saw, 0.3f, {0.05f, l * 0.3f, l * 0.6f});
  t.LowPass(5000);
  t.Normalise(kEffectPeak - 0.05f);
  return t;
}

// ---- Stingers

Track Brass(float s, std::initializer_list<int> run, std::initializer_list<int> chord, float step,
            float cutoff) {
  Track t(Len(s, 3.0f));
  float at = 0;
  for (int n : run) {
    t.Tone(at, 0.4f, Note(n), Note(n), Wave::Saw, 0.35f, {0.01f, 0.1f, 0.25f});
    at += step;
  }
  // The chord takes what the run leaves: four notes 0.15 s apart in a 3 s clip leave 2.4 s. The
  // floor of 0.1 s keeps its envelope positive when the run uses up a short clip.
  const float rest = std::max(0.1f, t.seconds() - at);
  for (int n : chord)
    t.Tone(at, rest, Note(n), Note(n), Wave::Saw, 0.25f, {0.02f, rest * 0.4f, rest * 0.55f});
  t.LowPass(cutoff);
  t.Normalise(kEffectPeak - 0.1f);
  return t;
}

Track SadHorn(float s) {
  Track t(Len(s, 3.0f));
  const int notes[] = {-7, -8, -9};
  float at = 0;
  for (int n : notes) {
    t.Tone(at, 0.45f, Note(n), Note(n) * 0.99f, Wave::Saw, 0.4f, {0.02f, 0.25f, 0.15f});
    at += 0.5f;
  }
  const float rest = std::max(0.1f, t.seconds() - at);
  // The last note sags and wobbles.
  for (int k = 0; k < 6 && at < t.seconds(); ++k) {
    float seg = rest / 6;
    // Even segments slide down by 1.5 percent and odd ones slide back up, so each starts at the
    // pitch where the one before ended. The extra 0.02 s of overlap hides the joins, and the level
    // falls from 0.4 to about 0.11 over the six.
    float f = Note(-10) * (k % 2 ? 0.985f : 1.0f);
    t.Tone(at, seg + 0.02f, f, Note(-10) * (k % 2 ? 1.0f : 0.985f), Wave::Saw,
           0.4f * (1.0f - k / 7.0f), {0.005f, seg, 0.02f});
    at += seg;
  }
  t.LowPass(1400);
  t.Normalise(kEffectPeak - 0.1f);
  return t;
}

// ---- In-game ambience

Track EngineRoar(float s) {
  Track t(Len(s, 2.0f));
  const float l = t.seconds();
  t.Tone(0, l, 45, 130, Wave::Saw, 0.6f, {0.1f, l * 0.5f, l * 0.4f});
  // Both ends of this sweep are half those of the saw above, so it stays an octave below all the
  // way up.
  t.Tone(0, l, 22.5f, 65, Wave::Square, 0.3f, {0.1f, l * 0.5f, l * 0.4f});
  t.Noise(0, l, 0.3f, {0.1f, l * 0.5f, l * 0.4f}, 500, 1500, 17);
  t.LowPass(1500);
  t.Normalise(kEffectPeak - 0.35f);
  return t;
}

Track Siren(float s) {
  Track t(Len(s, 2.0f));
  const float seg = 0.5f;
  for (float at = 0; at < t.seconds(); at += 2 * seg) {
    t.Tone(at, seg, 650, 1250, Wave::Triangle, 0.5f, {0.02f, seg, 0.05f});
    t.Tone(at + seg, seg, 1250, 650, Wave::Triangle, 0.5f, {0.005f, seg, 0.05f});
  }
  t.LowPass(2500);  // far away
  t.Normalise(kEffectPeak - 0.45f);
  return t;
}

// ---- Music: a few bars that loop without a seam

struct Song {
  float bpm;
  std::array<int, 4> chords;  // bar roots, semitones from A4
  bool minor;
  bool drums;
  bool driving;            // eighth-note bass and a busier beat
  std::array<int, 8> arp;  // chord-tone pattern of the lead, -1 for a rest
};

Track Music(const Song& song) {
  // The loop length follows from the tempo: 112 beats per minute give a bar of about 2.14 s and
  // four bars of about 8.57 s.
  const float beat = 60.0f / song.bpm;
  const float bar = 4 * beat;
  const float length = 4 * bar;
  Track pad(length, true), bass(length, true), lead(length, true), drums(length, true),
      hats(length, true);
  for (int b = 0; b < 4; ++b) {
    const int root = song.chords[b];
    // The last bar keeps a major third even in a minor song. With kMinorRun the chords are A
    // minor, F minor, C minor and G major.
    const int third = root + (song.minor && b != 3 ? 3 : 4);
    const int tones[3] = {root, third, root + 7};
    const float at = b * bar;
    for (int n : tones)
      pad.Tone(at, bar + 0.4f, Note(n - 12), Note(n - 12), Wave::Triangle, 0.3f,
               {0.25f, bar - 0.3f, 0.5f});
    const int steps = song.driving ? 8 : 4;
    for (int k = 0; k < steps; ++k) {
      const float step = bar / static_cast<float>(steps);
      // The bass sits two octaves under the root. In a driving song the odd eighths jump up one
      // octave.
      int n = root - 24 + (song.driving && k % 2 ? 12 : 0);
      bass.Tone(at + k * step, step * 0.9f, Note(n), Note(n), Wave::Saw, 0.5f,
                {0.004f, step * 0.3f, step * 0.5f});
    }
    for (int k = 0; k < 8; ++k) {
      if (song.arp[k] < 0) continue;
      // Values 0 to 2 pick root, third and fifth, and 3 to 5 the same tones an octave up. In a C
      // major bar, 4 gives the third, 7, plus 12, so semitone 19.
      int n = tones[song.arp[k] % 3] + (song.arp[k] >= 3 ? 12 : 0);
      lead.Tone(at + k * bar / 8, bar / 8, Note(n), Note(n), Wave::Square, 0.25f,
                {0.003f, 0.02f, bar / 8});
    }
    if (!song.drums) continue;
    for (int q = 0; q < 4; ++q) {
      const float t = at + q * beat;
      // Driving songs get a kick on every beat, the others on the first and third. The snare below
      // falls on the second and fourth in both.
      if (song.driving || q % 2 == 0)
        drums.Tone(t, 0.3f, 150, 45, Wave::Sine, 0.9f, {0.001f, 0, 0.25f});
      if (q % 2 == 1) {
        drums.Noise(t, 0.2f, 0.35f, {0.001f, 0, 0.15f}, 4000, 0, 50 + b * 4 + q);
        drums.Tone(t, 0.1f, 200, 160, Wave::Sine, 0.25f, {0.001f, 0, 0.08f});
      }
      for (int h = 0; h < (song.driving ? 2 : 1); ++h)
        hats.Noise(t + h * beat / 2 + (song.driving ? 0 : beat / 2), 0.05f, 0.2f,
                   {0.0005f, 0, 0.04f}, 0, 0, 200 + b * 16 + q * 2 + h);
    }
  }
  // A filter works on a whole track, so the layers stay apart until here. Filtering after the mix
  // would dull the hats along with the bass.
  bass.LowPass(700);
  lead.LowPass(2600);
  hats.HighPass(5000);
  Track mix(length, true);
  mix.Mix(pad, 0.5f);
  mix.Mix(bass, 0.6f);
  mix.Mix(lead, 0.35f);
  mix.Mix(drums, 0.7f);
  mix.Mix(hats, 0.5f);
  // The layer weights add up to more than 1, so the level is set last, on the sum.
  mix.Normalise(kMusicPeak);
  return mix;
}

// Chord roots: C, A, F, G (semitones from A4 = 0).
constexpr std::array<int, 4> kMajorRun{3, 0, -4, -2};
constexpr std::array<int, 4> kMinorRun{0, -4, 3, -2};

const Song kMenuSong{112, kMajorRun, false, true, false, {0, 1, 2, 4, 3, 2, 1, -1}};
const Song kLevelSong{132, kMinorRun, true, true, true, {0, -1, 0, 2, -1, 1, 2, 3}};
const Song kPanelSong{84, kMajorRun, false, false, false, {0, 2, 4, 2, 3, 2, 1, 2}};
const Song kMissionSong{126, {5, 1, 8, 3}, true, true, true, {0, 2, -1, 1, 3, -1, 2, 1}};

// ---- The book of recipes

using Recipe = std::function<Track(float)>;

const std::map<std::string, Recipe>& Recipes() {
  // Built on the first call and kept for the whole run. Sample makers hold references to the
  // recipes in it, so entries must not be removed or replaced later.
  static const std::map<std::string, Recipe> book = [] {
    std::map<std::string, Recipe> m;
    m["click"] = Click;
    m["coin pick"] = Coin;
    m["pickup"] = Coin;  // every item pickup: mostly money
    m["coin pop"] = CoinPop;
    m["bip"] = [](float s) { return Beep(s, 880, Wave::Square); };
    m["beep"] = [](float s) { return Beep(s, 1320, Wave::Sine); };
    m["coins counting"] = CoinsCounting;
    m["purchase"] = Purchase;
    m["health pickup"] = [](float s) {
      return Arpeggio(s, {3, 7, 10, 15}, 0.1f, Wave::Triangle, kEffectPeak - 0.1f);
    };
    m["oil pickup"] = OilPickup;
    m["companion pickup"] = CompanionPickup;
    m["money rising"] = MoneyRising;
    m["gun shot"] = GunShot;
    m["rocket launch"] = RocketLaunch;
    m["hit impact"] = HitImpact;
    m["explosion"] = Explosion;
    m["glass break"] = GlassBreak;
    m["nos boost"] = NosBoost;
    m["nitro"] = NosBoost;
    m["win fanfare"] = [](float s) { return Brass(s, {-9, -5, -2, 3}, {3, 7, 10}, 0.15f, 2600); };
    m["win cheer"] = [](float s) {
      return Brass(s, {-9, -7, -5, -4, -2, 0, 2, 3}, {3, 7, 10, 15}, 0.09f, 3200);
    };
    m["level complete"] = [](float s) {
      return Brass(s, {-2, 2, 5, 10}, {10, 14, 17}, 0.14f, 2800);
    };
    // Copies the recipe, so it has to come after the line that sets "level complete"; before it,
    // the copy would be an empty function that throws when called.
    m["mission complete"] = m["level complete"];
    m["fail sting"] = [](float s) { return Brass(s, {-2, -6, -9}, {-21, -18, -14}, 0.35f, 1200); };
    m["fail horn"] = SadHorn;
    m["engine roar"] = EngineRoar;
    m["siren"] = Siren;
    // Music ignores the requested length, because a loop cut anywhere but at its last bar would
    // jump. The length is still part of the key, so asking for two lengths stores the same song
    // twice.
    m["menu music"] = [](float) { return Music(kMenuSong); };
    m["level music"] = [](float) { return Music(kLevelSong); };
    m["panel music"] = [](float) { return Music(kPanelSong); };
    m["mission music"] = [](float) { return Music(kMissionSong); };
    return m;
  }();
  return book;
}

using Key = std::pair<std::string, float>;

// Owns the finished samples for the whole run, since nothing here erases an entry. Lengths are
// compared exactly as floats.
std::map<Key, std::shared_ptr<const engine::ClipSamples>>& Made() {
  static std::map<Key, std::shared_ptr<const engine::ClipSamples>> made;
  return made;
}

std::shared_ptr<const engine::ClipSamples> Make(const Key& key,
                                                const std::function<Track()>& recipe) {
  // A new key starts with a null pointer, which is the sign that the recipe has yet to run.
  auto& made = Made()[key];
  if (!made) made = engine::synth::ToSamples(recipe());
  return made;
}

// The voice must not be negative. The base pitch lands between 34 and 60 Hz: voice 10 gives 34 +
// 70 % 27 = 50 Hz, with the filter at 700 + 60 * 4 = 940 Hz.
Track Engine(int car) {
  // A second of whole cycles, so the loop has no seam; each car its own firing rate and tone.
  const float f0 = static_cast<float>(34 + (car * 7) % 27);
  Track t(1.0f, true);
  // No attack and a hold of 2 s, longer than the track, keep the level flat up to the loop point.
  // A fade here would be heard as a pulse once a second.
  t.Tone(0, 1.0f, f0, f0, Wave::Saw, 0.5f, {0, 2.0f, 1});
  t.Tone(0, 1.0f, f0 / 2, f0 / 2, Wave::Square, 0.25f + 0.03f * static_cast<float>(car % 4),
         {0, 2.0f, 1});
  t.Tone(0, 1.0f, f0 * 2, f0 * 2, Wave::Sine, 0.2f, {0, 2.0f, 1});
  t.Tone(0, 1.0f, f0 * 3, f0 * 3, Wave::Triangle, 0.08f * static_cast<float>(1 + car % 3),
         {0, 2.0f, 1});
  t.Noise(0, 1.0f, 0.25f, {0, 2.0f, 1}, 350, 0, static_cast<uint32_t>(61 + car));
  t.LowPass(700.0f + 60.0f * static_cast<float>(car % 6));
  t.Normalise(kEnginePeak);
  return t;
}

// Clips handed out so far, so their samples can be made ahead of play.
std::vector<std::weak_ptr<engine::AudioClip>>& HandedOut() {
  // Weak pointers, so this list does not keep a clip alive after its scene lets go of it.
  static std::vector<std::weak_ptr<engine::AudioClip>> clips;
  return clips;
}

std::shared_ptr<engine::AudioClip> HandOut(std::shared_ptr<engine::AudioClip> clip) {
  auto& clips = HandedOut();
  // Dropping dead entries at each hand-out stops the list from growing as scenes come and go.
  std::erase_if(clips, [](auto& w) { return w.expired(); });
  clips.push_back(clip);
  return clip;
}

}  // namespace

std::shared_ptr<engine::AudioClip> Clip(const std::string& name, float seconds) {
  auto clip = std::make_shared<engine::AudioClip>(name, seconds);
  auto it = Recipes().find(name);
  // An unknown name gets no sample maker and stays out of HandedOut, so PrepareAll skips it.
  if (it == Recipes().end()) return clip;
  const Recipe& recipe = it->second;
  // The key is copied because the maker outlives this call. The recipe can be held by reference
  // because it lives in the static map.
  clip->SetSampleMaker([key = Key{name, seconds}, &recipe] {
    return Make(key, [&] { return recipe(key.second); });
  });
  return HandOut(clip);
}

std::shared_ptr<engine::AudioClip> EngineLoop(const std::string& car) {
  const std::string name = "engine " + car;
  uint32_t h = 2166136261u;  // FNV-1a: the same voice for the same car on every run
  // Reading bytes as unsigned char keeps the hash equal on platforms where plain char is signed.
  // Two cars can land on the same voice, but their samples are stored under their own names.
  for (unsigned char c : car) h = (h ^ c) * 16777619u;
  const int voice = static_cast<int>(h % 1000u);
  auto clip = std::make_shared<engine::AudioClip>(name, 0.0f);
  clip->SetSampleMaker([name, voice] {
    return Make({name, 0.0f}, [voice] { return Engine(voice); });
  });
  return HandOut(clip);
}

// Sorted, as the map is. Engine loops are not listed, since they have no entry in the book.
std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (auto& [name, recipe] : Recipes()) out.push_back(name);
  return out;
}

// Clips handed out later are made when first needed. Recipes create no clips, so the list does not
// change during this walk.
void PrepareAll() {
  for (auto& w : HandedOut())
    if (auto clip = w.lock()) clip->samples();
}

}  // namespace game::scenes::sounds
