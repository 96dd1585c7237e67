#pragma once
// The vehicle test bed (build position 5): every player car, one active at a time, against the
// enemy cars the tester ticks; both choices are kept across restarts.
#include <string>

namespace game::scenes {

inline constexpr int kTestBedPosition = 5;
inline const std::string kTestBedName = "TestBed";

void RegisterTestBedScene();

}  // namespace game::scenes
