#include "frontend/menu_widgets.h"

#include "actors/sound_manager.h"

namespace game {

void PlayButtonClick() {
  if (auto* s = SoundManager::instance.get()) s->PlayOneShotClip(s->buttonClickClip);
}

void PlayPurchaseSound() {
  if (auto* s = SoundManager::instance.get()) s->PlayOneShotClip(s->purchaseClip);
}

void SetUsable(engine::GameObject* buttonObject, bool usable) {
  if (!buttonObject || !buttonObject->IsAlive()) return;
  if (auto* b = buttonObject->GetComponent<engine::Button>()) b->interactable = usable;
  auto& t = buttonObject->transform();
  if (t.childCount() > 0) engine::SetShown(&t.GetChild(0)->gameObject(), !usable);
}

void SetUsable(engine::Button* button, bool usable) {
  if (button) SetUsable(&button->gameObject(), usable);
}

}  // namespace game
