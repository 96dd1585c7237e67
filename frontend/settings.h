#pragma once
// The settings panel: graphics quality, control scheme and sound, each stored in the profile at
// once and shown by highlights on the panel.
#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

class Settings : public engine::Component {
 public:
  engine::Ref<engine::GameObject> lowQualityImage, mediumQualityImage, highQualityImage;
  engine::Ref<engine::GameObject> tiltHover, tiltTick;
  engine::Ref<engine::GameObject> buttonsHover, buttonsTick;
  engine::Ref<engine::GameObject> steeringHover, steeringTick;
  engine::SpriteRef soundOnSprite, soundOffSprite;
  engine::Ref<engine::Image> soundImage;
  // The step the increase and decrease buttons move from (1 low to 3 high); a direct choice
  // leaves it alone.
  int qualityLevel = 2;

  void SetLowQuality();
  void SetMediumQuality();
  void SetHighQuality();
  void DecreaseQuality();
  void IncreaseQuality();
  void SetButtonsControl();
  void SetTiltControl();
  void SetSteeringnsControl();
  void SetSound();
  void Back();

  void OnStart() override;

 private:
  void ApplyQuality(int step);
  void ApplyStep(int step);
  void ShowControl(int scheme);
  void ShowSoundFace(int sound);
};

}  // namespace game
