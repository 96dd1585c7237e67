/*
 * Scales lengths as a share of the reference screen, width and height separately, and switches
 * groups of objects by the flag passed.
 */
#include "ads/app_controller_varnok.h"

#include "platform/device.h"
#include "platform/physics.h"

namespace game {

// Evaluated in this order, in single precision, so results match the UI layouts made for them.
float AppController_Varnok::getMWidth(float pWidth) {
  // A width of 640 is 50 percent of 1280, so on a screen 1920 wide the result is 960.
  return pWidth * 100.0f / kReferenceWidth / 100.0f *
         static_cast<float>(engine::Device::screenWidth());
}
float AppController_Varnok::getMHeight(float pHeight) {
  return pHeight * 100.0f / kReferenceHeight / 100.0f *
         static_cast<float>(engine::Device::screenHeight());
}
float AppController_Varnok::getRWidth(float pWidth) {
  // The reverse: 960 on a screen 1920 wide is 50 percent, hence 640. The real width is the
  // divisor, so it must not be 0.
  return pWidth * 100.0f / static_cast<float>(engine::Device::screenWidth()) / 100.0f *
         kReferenceWidth;
}
float AppController_Varnok::getRHeight(float pHeight) {
  return pHeight * 100.0f / static_cast<float>(engine::Device::screenHeight()) / 100.0f *
         kReferenceHeight;
}

// Despite the name, true switches the objects on; null entries are skipped.
void AppController_Varnok::ButtonsOff(const std::vector<engine::GameObject*>& offButton,
                                      bool trueOrFalse) {
  for (auto* b : offButton)
    if (b) b->SetActive(trueOrFalse);
}

void AppController_Varnok::CollidersOff(const std::vector<engine::GameObject*>& offCollider,
                                        bool trueOrFalse) {
  for (auto* o : offCollider)
    if (o)
      if (auto* c = o->GetComponent<engine::Collider>()) c->SetEnabled(trueOrFalse);
}

// Removes the whole object, not just this component; at a time scale of 0 the delay does not run
// down.
void DestroyAdsLoadPannel::OnEnable() {
  engine::Destroy(&gameObject(), kLifetime);
}

}  // namespace game
