#pragma once
// The vehicle selection screen: browse the vehicles one at a time, buy them with coins, and go
// on with an owned one (to the level selection in the arcade mode, else into the game).
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

class VehicleSelection : public engine::Component {
 public:
  // Per vehicle, by index.
  std::vector<engine::Ref<engine::GameObject>> vehicles;  // display models
  std::vector<int> prices;
  std::vector<float> race, brake, handling;  // stat bar targets, fill fractions
  std::vector<bool> vehiclesUnlocked;        // owned flags, rebuilt at every showing

  engine::Ref<engine::GameObject> selectButton;
  engine::Ref<engine::GameObject> buyButton;
  engine::Ref<engine::Text> priceText;
  engine::Ref<engine::Text> coinsText;
  engine::Ref<engine::GameObject> nextButton, prevButton;
  engine::Ref<engine::Image> raceFillBar, brakeFillBar, handlingFillBar;
  engine::Ref<engine::GameObject> notEnoughCashPanel;
  engine::Ref<engine::GameObject> storePanel;
  engine::Ref<engine::GameObject> modeSelectionPanel;
  engine::Ref<engine::GameObject> levelSelectionPanel;
  engine::Ref<engine::GameObject> loadingPanel;

  void Next();
  void Previous();
  void BuyVehicle();
  void OpenStore();
  void CloseNotEnoughCashPanel();
  void Back();
  // Offered only through the select button, which shows only for an owned vehicle.
  void Continue();

  int currentVehicleIndex() const { return currentVehicle; }

  void OnCreate() override;
  void OnStart() override;
  void OnEnable() override;
  void OnUpdate() override;

 private:
  void ShowOwnership();
  bool Owned(int i) const;
  int currentVehicle = 0;
};

}  // namespace game
