/*
 * Sources keep a list of the voices they started and pass each change on to the backend that
 * Audio() looks up in the world. Nothing reports back when a sound ends: the end is worked out
 * from start time and clip length, so methods that read or re-level the list prune it first.
 * Volume and pitch live on the source and are copied into the settings when a voice starts.
 */
#include "platform/audio.h"

#include <algorithm>

#include "platform/world.h"

namespace engine {

namespace {
// Shared by the voices of all sources, because the backend knows a voice by its id alone.
// Incremented before use, so the first id is 1.
int nextVoice = 0;
float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

ClipRef MakeClip(std::string name, float lengthSeconds) {
  return std::make_shared<AudioClip>(std::move(name), lengthSeconds);
}

std::shared_ptr<const ClipSamples> AudioClip::samples() const {
  if (!samples_ && make_) {
    // The maker is dropped once it returns, even with null, and a clip whose maker gave null then
    // stays without samples.
    samples_ = make_();
    make_ = nullptr;
  }
  return samples_;
}

AudioBackend& Audio() {
  auto& w = World::Get();
  if (auto* b = w.Service<AudioBackend>()) return *b;
  w.SetService<AudioBackend>(std::make_shared<SilentAudioBackend>());
  return *w.Service<AudioBackend>();
}

void AudioListener::SetVolume(float v) {
  Audio().SetMasterVolume(Clamp01(v));
}

// ---- AudioSource

bool AudioSource::Sounding(const Voice& v) const {
  // Loops and clips of length 0 have no end of their own, so they count as sounding until Stop or
  // a restart removes them.
  if (v.loop || !v.clip || v.clip->length <= 0) return true;
  return World::Get().unscaledTime() - v.startedAt < v.clip->length;
}

void AudioSource::Prune() const {
  // Voices that ran out ended on their own in the backend too; just forget them.
  std::erase_if(voices_, [this](const Voice& v) { return !Sounding(v); });
}

int AudioSource::StartVoice(const ClipRef& c, bool loopVoice, float scale, bool oneShot) {
  int id = ++nextVoice;
  voices_.push_back({id, c, World::Get().unscaledTime(), loopVoice, scale, oneShot});
  VoiceSettings settings;
  // A source at volume 0.5 with a one-shot scale of 2 starts at 1.0; the voice keeps its scale so
  // SetVolume can redo this product later.
  settings.volume = volume_ * scale;
  settings.pitch = pitch_;
  settings.loop = loopVoice;
  settings.spatial = spatial;
  settings.position = transform().position();
  settings.minDistance = minDistance;
  settings.maxDistance = maxDistance;
  Audio().StartVoice(id, gameObject().name, *c, settings);
  return id;
}

// A source on an active object plays even before its enabled call has run (scene build order).
bool AudioSource::Audible() const {
  return IsAlive() && enabled() && gameObject().activeInHierarchy();
}

void AudioSource::SetVolume(float v) {
  volume_ = Clamp01(v);
  Prune();
  for (auto& voice : voices_) Audio().SetVoiceVolume(voice.id, volume_ * voice.scale);
}

void AudioSource::SetPitch(float p) {
  pitch_ = std::clamp(p, 0.1f, 4.0f);
  Prune();
  for (auto& voice : voices_) Audio().SetVoicePitch(voice.id, pitch_);
}

void AudioSource::Play() {
  Prune();
  auto main = std::find_if(voices_.begin(), voices_.end(), [](auto& v) { return !v.oneShot; });
  if (main != voices_.end()) {
    // The old main voice goes even when nothing new can start, so Play with no clip silences it.
    Audio().StopVoice(main->id);
    voices_.erase(main);
  }
  if (!clip || !Audible()) return;
  StartVoice(clip, loop, 1.0f, false);
}

void AudioSource::PlayOneShot(ClipRef oneShot, float volumeScale) {
  if (!oneShot || !Audible()) return;
  Prune();
  StartVoice(oneShot, false, std::max(0.0f, volumeScale), true);
}

void AudioSource::Stop() {
  for (auto& v : voices_) Audio().StopVoice(v.id);
  voices_.clear();
}

bool AudioSource::isPlaying() const {
  Prune();
  return !voices_.empty();
}

std::vector<ClipRef> AudioSource::PlayingClips() const {
  Prune();
  std::vector<ClipRef> out;
  for (auto& v : voices_)
    if (!v.oneShot) out.push_back(v.clip);
  for (auto& v : voices_)
    if (v.oneShot) out.push_back(v.clip);
  return out;
}

void AudioSource::PlayClipAtPoint(ClipRef clip, Vec3 position, float volume) {
  if (!clip) return;
  auto* obj = GameObject::Create("One shot audio");
  obj->transform().SetPosition(position);
  auto* source = obj->AddComponent<AudioSource>();
  // Set before PlayOneShot, since StartVoice copies the flag and the position into the voice's
  // settings.
  source->spatial = true;
  source->PlayOneShot(clip, volume);
  // Game time: a slowed game keeps the object a little longer than the sound, never shorter.
  Destroy(obj, clip->length > 0 ? clip->length : 1.0);
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnUpdate() {
  if (!spatial || voices_.empty()) return;
  Prune();
  Vec3 at = transform().position();
  for (auto& voice : voices_) Audio().MoveVoice(voice.id, at);
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::OnDestroy() {
  Stop();
}

}  // namespace engine
