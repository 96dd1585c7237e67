#include "platform/car_input.h"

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
  car->throttle = Axis(KeyCode::W, KeyCode::UpArrow, KeyCode::S, KeyCode::DownArrow);
  car->steer = Axis(KeyCode::D, KeyCode::RightArrow, KeyCode::A, KeyCode::LeftArrow);
  car->nos = Input::GetKey(KeyCode::LeftShift);
}

}  // namespace engine
