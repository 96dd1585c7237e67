#include "actors/destroy_after_time.h"

namespace game {

void DestroyAfterTime::OnStart() {
  // A negative or NaN time in a template reads as 0 rather than as never.
  engine::Destroy(&gameObject(), time > 0 ? time : 0.0);
}

}  // namespace game
