#pragma once
// The menu's showroom: the vehicle on display stands on a lit turntable and the camera circles
// it (CamRotate: spinning on its own, following a drag), behind the selection screen.
#include <string>

#include "platform/scene_object.h"

namespace game::scenes {

// The showroom's floor, lights, camera and turntable. Returns where display models go.
engine::GameObject* BuildShowroom();
// The display model of a vehicle, built hidden on the turntable.
engine::GameObject* ShowroomModel(engine::GameObject& showroom, size_t vehicleIndex,
                                  const std::string& name);

}  // namespace game::scenes
