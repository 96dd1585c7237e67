#pragma once
// Small steps the menu screens share: the interface clips, and buttons that carry a lock overlay
// as their first child.
#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

// The button-click and purchase clips of the scene's interface sound player, when it has one.
void PlayButtonClick();
void PlayPurchaseSound();

// Reads the balance, writes it back increased by n (wrapping like the store's 32-bit integers
// rather than overflowing) and returns the new balance.
int AddCoins(int n);
// Writes the number to the label in plain decimal; a missing label is skipped.
void SetNumber(const engine::Ref<engine::Text>& label, int value);

// Makes the button on this object usable or not, and shows its lock overlay (the object's first
// child) exactly while it is not.
void SetUsable(engine::GameObject* buttonObject, bool usable);
void SetUsable(engine::Button* button, bool usable);

}  // namespace game
