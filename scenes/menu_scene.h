#pragma once
// The menu scene "MainMenu" (build position 1): consent, front panel, modes, vehicle and level
// selection, store, settings, achievements, quit, the daily prizes and the more-apps page.
namespace game::scenes {

inline constexpr int kMainMenuPosition = 1;

void RegisterMainMenuScene();

}  // namespace game::scenes
