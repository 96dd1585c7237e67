#pragma once
// Scene-wide singletons of the gameplay scene: the first live one is registered, a second removes
// itself (the component only), and the getter finds one in the scene when none is registered.
#include "platform/engine.h"

namespace game {

template <class T>
T* FindRegistered(engine::Ref<T>& instance) {
  if (!instance) instance = engine::World::Get().FindObjectOfType<T>();
  return instance.get();
}

template <class T>
void RegisterOrStepAside(engine::Ref<T>& instance, T* self) {
  if (!instance) {
    instance = self;
  } else if (instance.get() != self) {
    engine::Destroy(self);
  }
}

}  // namespace game
