/*
 * Applies each choice in one pass: the highlights, the stored value and, for quality and sound,
 * the platform itself. The public setters are thin entry points over ApplyQuality and ShowControl.
 * OnStart sends the stored quality and control scheme through those same setters, so the panel
 * opens in the state a press would have produced.
 */
#include "frontend/settings.h"

#include <algorithm>

#include "frontend/menu_widgets.h"
#include "platform/audio.h"
#include "platform/device.h"

namespace game {

void Settings::OnStart() {
  qualityLevel = engine::PlayerPrefs::GetInt("QualityLevel", 2);
  // A stored step outside 1 to 3 has no preset, so the highlights and the platform's quality are
  // left untouched.
  if (qualityLevel >= 1 && qualityLevel <= 3) ApplyStep(qualityLevel);
  ShowSoundFace(engine::PlayerPrefs::GetInt("Sound", 0));
  switch (engine::PlayerPrefs::GetInt("Controls", 0)) {
    case 1:
      SetTiltControl();
      break;
    case 0:
      SetButtonsControl();
      break;
    // Any value other than 0 or 1 ends up as the steering wheel and is stored back as 2, so a
    // stray 7 is normalized here.
    default:
      SetSteeringnsControl();
      break;
  }
}

// Step 1 to 3 is stored as is and selects platform preset step - 1.
void Settings::ApplyQuality(int step) {
  engine::SetShown(lowQualityImage, step == 1);
  engine::SetShown(mediumQualityImage, step == 2);
  engine::SetShown(highQualityImage, step == 3);
  engine::PlayerPrefs::SetInt("QualityLevel", step);
  engine::Device::SetQualityLevel(step - 1);
  PlayButtonClick();
}

void Settings::ApplyStep(int step) {
  if (step == 3) SetHighQuality();
  if (step == 2) SetMediumQuality();
  if (step == 1) SetLowQuality();
}

void Settings::SetLowQuality() {
  ApplyQuality(1);
}
void Settings::SetMediumQuality() {
  ApplyQuality(2);
}
void Settings::SetHighQuality() {
  ApplyQuality(3);
}

void Settings::DecreaseQuality() {
  // The lower bound holds at 1: pressing again there applies low quality once more instead of
  // reaching preset -1.
  qualityLevel = std::max(1, qualityLevel - 1);
  ApplyStep(qualityLevel);
}

void Settings::IncreaseQuality() {
  // The upper bound is 3, the last step ApplyStep knows; from 2 one press gives 3, and the next
  // stays there.
  qualityLevel = std::min(3, qualityLevel + 1);
  ApplyStep(qualityLevel);
}

// 0 buttons, 1 tilt, 2 steering wheel.
void Settings::ShowControl(int scheme) {
  // Every highlight is compared with the chosen scheme, so picking one also clears the other two.
  engine::SetShown(buttonsTick, scheme == 0);
  engine::SetShown(buttonsHover, scheme == 0);
  engine::SetShown(tiltTick, scheme == 1);
  engine::SetShown(tiltHover, scheme == 1);
  engine::SetShown(steeringTick, scheme == 2);
  engine::SetShown(steeringHover, scheme == 2);
  engine::PlayerPrefs::SetInt("Controls", scheme);
  PlayButtonClick();
}

void Settings::SetButtonsControl() {
  ShowControl(0);
}
void Settings::SetTiltControl() {
  ShowControl(1);
}
void Settings::SetSteeringnsControl() {
  ShowControl(2);
}

void Settings::SetSound() {
  // Any stored value other than 0 counts as on, so the face and the volume always agree.
  int sound = engine::PlayerPrefs::GetInt("Sound", 0) != 0 ? 0 : 1;
  engine::PlayerPrefs::SetInt("Sound", sound);
  // The stored flag doubles as the volume: 0 is silent, 1 is full.
  engine::AudioListener::SetVolume(static_cast<float>(sound));
  ShowSoundFace(sound);
}

void Settings::ShowSoundFace(int sound) {
  if (auto* img = soundImage.get()) img->sprite = sound != 0 ? soundOnSprite : soundOffSprite;
}

void Settings::Back() {
  engine::SetShown(&gameObject(), false);
}

}  // namespace game
