#pragma once
#include "platform/engine.h"

namespace game {

// On the player vehicle: the marker through which enemy groups find the player. Instance is the
// marker enabled last; it is never cleared (a destroyed one reads as none).
class PlayerDead : public engine::Component {
 public:
  static PlayerDead* Instance() { return instance_.get(); }
  void OnEnable() override { instance_ = this; }

 private:
  static inline engine::Ref<PlayerDead> instance_;
};

}  // namespace game
