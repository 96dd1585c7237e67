/*
 * Keeps one index, currentVehicle, that picks the model, stat targets, price and ownership flag on
 * show. Next and Previous move it by one, swap the models and let ShowOwnership choose between the
 * select and buy buttons. The owned flags are a copy of the Vehicle keys, so a purchase has to
 * update both. Continue stores the index and leaves according to the selected mode.
 */
#include "frontend/vehicle_selection.h"

#include "frontend/menu_widgets.h"
#include "profile/constants.h"
#include "profile/keys.h"
#include "profile/player_prefs_handler.h"

namespace game {

using engine::PlayerPrefs;
using engine::SetShown;

namespace {

// The per-vehicle arrays are scene data; an index past one of them reads as nothing.
template <class T>
const T* At(const std::vector<T>& v, int i) {
  // The pointer leads into the vector itself, so use it at once and don't keep it across a resize.
  return i >= 0 && static_cast<size_t>(i) < v.size() ? &v[static_cast<size_t>(i)] : nullptr;
}

void Glide(engine::Image* bar, const float* target) {
  if (!bar || !target) return;
  // Covers a twentieth of the remaining gap per call: from 0 toward 0.8 the bar goes to 0.04, then
  // 0.078, slowing as it nears the target.
  bar->SetFillAmount(bar->fillAmount() + (*target - bar->fillAmount()) * 0.05f);
}

}  // namespace

void VehicleSelection::OnCreate() {
  vehiclesUnlocked.assign(vehicles.size(), false);
}

void VehicleSelection::OnStart() {
  SetShown(prevButton, false);
}

void VehicleSelection::OnEnable() {
  SetNumber(coinsText, PlayerPrefs::GetInt("Coins", 0));
  // The index outlives hiding the screen, so the vehicle browsed last is shown again.
  if (auto* model = At(vehicles, currentVehicle)) SetShown(*model, true);
  vehiclesUnlocked.assign(vehicles.size(), false);
  for (size_t i = 0; i < vehicles.size(); ++i)
    vehiclesUnlocked[i] = PlayerPrefs::GetInt(Key("Vehicle", static_cast<int>(i)), 0) != 0;
  // Vehicle 0 counts as owned without any key, so a new profile has something to continue with.
  // The check keeps an empty list from being indexed.
  if (!vehiclesUnlocked.empty()) vehiclesUnlocked[0] = true;
}

// Frame-rate dependent on purpose: the bars glide faster on faster devices.
void VehicleSelection::OnUpdate() {
  Glide(raceFillBar.get(), At(race, currentVehicle));
  Glide(brakeFillBar.get(), At(brake, currentVehicle));
  Glide(handlingFillBar.get(), At(handling, currentVehicle));
}

void VehicleSelection::Next() {
  PlayButtonClick();
  // The size is cast before subtracting, so an empty list gives -1 and the next line returns
  // before anything is indexed.
  int last = static_cast<int>(vehicles.size()) - 1;
  if (currentVehicle >= last) return;
  SetShown(vehicles[static_cast<size_t>(currentVehicle)], false);
  ++currentVehicle;
  SetShown(vehicles[static_cast<size_t>(currentVehicle)], true);
  // Hidden on reaching the end: with three vehicles, stepping from 1 to 2 removes the next button.
  SetShown(nextButton, currentVehicle != last);
  SetShown(prevButton, true);
  ShowOwnership();
}

void VehicleSelection::Previous() {
  PlayButtonClick();
  if (currentVehicle <= 0) return;
  SetShown(vehicles[static_cast<size_t>(currentVehicle)], false);
  --currentVehicle;
  SetShown(vehicles[static_cast<size_t>(currentVehicle)], true);
  // Hidden again at vehicle 0, where there is nothing further back.
  SetShown(prevButton, currentVehicle != 0);
  SetShown(nextButton, true);
  ShowOwnership();
}

bool VehicleSelection::Owned(int i) const {
  return i >= 0 && static_cast<size_t>(i) < vehiclesUnlocked.size() &&
         vehiclesUnlocked[static_cast<size_t>(i)];
}

void VehicleSelection::ShowOwnership() {
  bool isOwned = Owned(currentVehicle);
  SetShown(selectButton, isOwned);
  SetShown(buyButton, !isOwned);
  if (!isOwned)
    if (auto* price = At(prices, currentVehicle)) SetNumber(priceText, *price);
}

void VehicleSelection::BuyVehicle() {
  PlayButtonClick();
  // Null when the vehicle has no price entry, which means it can't be bought. Owned is also false
  // for an index past the flags, so the guard below needs its own size test before the flag is
  // written.
  const int* price = At(prices, currentVehicle);
  // An owned vehicle offers no buy button; a stray call must not charge for it again.
  if (!price || Owned(currentVehicle) ||
      static_cast<size_t>(currentVehicle) >= vehiclesUnlocked.size())
    return;
  int balance = PlayerPrefs::GetInt("Coins", 0);
  // An exact balance is enough: 500 coins buy a vehicle priced 500 and leave 0.
  if (balance < *price) {
    SetShown(notEnoughCashPanel, true);
    return;
  }
  // The flag serves the current showing, the key the later ones, since OnEnable rebuilds the flags
  // from the keys.
  vehiclesUnlocked[static_cast<size_t>(currentVehicle)] = true;
  PlayerPrefs::SetInt(Key("Vehicle", currentVehicle), 1);
  balance -= *price;
  PlayerPrefs::SetInt("Coins", balance);
  SetNumber(coinsText, balance);
  SetShown(buyButton, false);
  SetShown(selectButton, true);
  PlayPurchaseSound();
  // Buying index 4, the fifth vehicle, makes achievement 2 available unless it was already
  // claimed.
  if (currentVehicle == 4 && PlayerPrefs::GetInt("Achievement2Claimed", 0) == 0)
    PlayerPrefs::SetInt("Achievement2Available", 1);
}

void VehicleSelection::OpenStore() {
  SetShown(storePanel, true);
  PlayButtonClick();
}

void VehicleSelection::CloseNotEnoughCashPanel() {
  SetShown(notEnoughCashPanel, false);
}

void VehicleSelection::Back() {
  SetShown(&gameObject(), false);
  SetShown(modeSelectionPanel, true);
  PlayButtonClick();
}

void VehicleSelection::Continue() {
  // Stored before either way out, so the choice is in the profile whether a scene load or the
  // level selection follows.
  PlayerPrefsHandler::SetPlayerSelected(currentVehicle);
  if (PlayerPrefsHandler::SelectedMode() != 0) {
    SetShown(loadingPanel, true);
    SetShown(&gameObject(), false);
    engine::SceneManager::LoadSceneAsync(Constants::gamePlayName);
    return;
  }
  SetShown(&gameObject(), false);
  SetShown(levelSelectionPanel, true);
  PlayButtonClick();
}

}  // namespace game
