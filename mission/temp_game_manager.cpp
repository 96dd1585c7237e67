#include "mission/temp_game_manager.h"

#include "profile/keys.h"

namespace game {

void TempGameManager::OnStart() {
  ShowCar(engine::PlayerPrefs::GetInt("CarNo", 0));
  // Restore without raising the toggles' change events: the scene binds those to
  // SetEnemiesCarToEnable, which would store every toggle while the later ones still hold their
  // authored state and so overwrite choices not yet read back.
  for (size_t i = 0; i < enemyCars.size(); ++i)
    if (auto* toggle = enemyCars[i].get())
      toggle->SetIsOnWithoutNotify(GetBool(Key("car", static_cast<int>(i))));
  ApplyToggles();
}

void TempGameManager::SelectCar(int no) {
  engine::PlayerPrefs::SetInt("CarNo", no);
  ShowCar(no);
}

void TempGameManager::SetEnemiesCarToEnable(int /*no*/) {
  for (size_t i = 0; i < enemyCars.size(); ++i) {
    const auto* toggle = enemyCars[i].get();
    SetBool(Key("car", static_cast<int>(i)), toggle != nullptr && toggle->isOn());
  }
  ApplyToggles();
}

void TempGameManager::SetBool(std::string_view key, bool value) {
  engine::PlayerPrefs::SetInt(key, value ? 1 : 0);
}

bool TempGameManager::GetBool(std::string_view key) {
  return engine::PlayerPrefs::GetInt(key, 0) == 1;
}

void TempGameManager::Restart() {
  engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name);
}

void TempGameManager::ShowCar(int no) {
  for (size_t i = 0; i < cars.size(); ++i) engine::SetShown(cars[i], static_cast<int>(i) == no);
}

void TempGameManager::ApplyToggles() {
  // A scene with fewer enemy cars than toggles leaves the extra toggles without a car.
  for (size_t i = 0; i < enemyCars.size() && i < enemiesCarObjects.size(); ++i) {
    const auto* toggle = enemyCars[i].get();
    engine::SetShown(enemiesCarObjects[i], toggle != nullptr && toggle->isOn());
  }
}

}  // namespace game
