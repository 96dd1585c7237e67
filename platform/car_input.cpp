#include "platform/car_input.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/vehicle_kit.h"

namespace engine {

namespace {

float Axis(KeyCode plusA, KeyCode plusB, KeyCode minusA, KeyCode minusB) {
  float v = 0;
  if (Input::GetKey(plusA) || Input::GetKey(plusB)) v += 1;
  if (Input::GetKey(minusA) || Input::GetKey(minusB)) v -= 1;
  return v;
}

}  // namespace

void CarInput::OnStart() {
  car_ = GetComponent<ArcadeCar>();
}

void CarInput::OnUpdate() {
  auto* car = car_.get();
  if (!car) return;
  const GamepadState& pad = Input::gamepad();
  // Keys and pad add up: the stick and the triggers both drive, the sum held to full.
  float throttle = Axis(KeyCode::W, KeyCode::UpArrow, KeyCode::S, KeyCode::DownArrow) + pad.leftY +
                   pad.rightTrigger - pad.leftTrigger;
  float steer = Axis(KeyCode::D, KeyCode::RightArrow, KeyCode::A, KeyCode::LeftArrow) + pad.leftX;
  car->throttle = std::clamp(throttle, -1.0f, 1.0f);
  car->steer = std::clamp(steer, -1.0f, 1.0f);
  car->nos = Input::GetKey(KeyCode::LeftShift) || pad.held.contains(GamepadButton::East);
}

}  // namespace engine
