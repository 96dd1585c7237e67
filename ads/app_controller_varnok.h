#pragma once
// App-wide ad state and small helpers offered to UI code: lengths scaled between the 1280 x 720
// reference screen and the real one, and switches for groups of buttons and colliders.
#include <vector>

#include "platform/engine.h"

namespace game {

class AppController_Varnok : public engine::Component {
 public:
  // False while an AppLovin interstitial or video is on screen; written only by Lovin_Varnok.
  static inline bool adShowing = false;

  static constexpr float kReferenceWidth = 1280.0f;
  static constexpr float kReferenceHeight = 720.0f;

  // Reference-screen length to real-screen length, and back.
  static float getMWidth(float pWidth);
  static float getMHeight(float pHeight);
  static float getRWidth(float pWidth);
  static float getRHeight(float pHeight);

  static void ButtonsOff(const std::vector<engine::GameObject*>& offButton, bool trueOrFalse);
  // Objects without a collider are skipped.
  static void CollidersOff(const std::vector<engine::GameObject*>& offCollider, bool trueOrFalse);
};

// A short-lived loading-ad overlay: gone 0.3 s of game time after each enabling.
class DestroyAdsLoadPannel : public engine::Component {
 public:
  static constexpr double kLifetime = 0.3;
  void OnEnable() override;
};

}  // namespace game
