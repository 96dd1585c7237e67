/*
 * Shared helpers that carry profile values and clicks to labels, buttons and sound. A missing
 * sound player, label or button is skipped, so callers need not check their scene references
 * first.
 */
#include "frontend/menu_widgets.h"

#include <cstdint>
#include <string>

#include "actors/sound_manager.h"
#include "profile/player_prefs_handler.h"

namespace game {

void PlayButtonClick() {
  if (auto* s = SoundManager::instance.get()) s->PlayOneShotClip(s->buttonClickClip);
}

void PlayPurchaseSound() {
  if (auto* s = SoundManager::instance.get()) s->PlayOneShotClip(s->purchaseClip);
}

int AddCoins(int n) {
  // Unsigned addition wraps by definition, where signed overflow would be undefined: 2147483647
  // plus 1 becomes -2147483648.
  auto sum = static_cast<uint32_t>(PlayerPrefsHandler::Coins()) + static_cast<uint32_t>(n);
  auto balance = static_cast<int32_t>(sum);
  PlayerPrefsHandler::SetCoins(balance);
  return balance;
}

void SetNumber(const engine::Ref<engine::Text>& label, int value) {
  if (auto* t = label.get()) t->text = std::to_string(value);
}

void SetUsable(engine::GameObject* buttonObject, bool usable) {
  if (!buttonObject || !buttonObject->IsAlive()) return;
  // An object without a Button component still gets its overlay switched below.
  if (auto* b = buttonObject->GetComponent<engine::Button>()) b->interactable = usable;
  auto& t = buttonObject->transform();
  if (t.childCount() > 0) engine::SetShown(&t.GetChild(0)->gameObject(), !usable);
}

void SetUsable(engine::Button* button, bool usable) {
  if (button) SetUsable(&button->gameObject(), usable);
}

}  // namespace game
