#include "actors/break_window.h"

#include "profile/constants.h"

namespace game {

void BreakWindow::OnStart() {
  // Loose panes settle first, then rest until something disturbs them.
  Invoke(
      [this] {
        if (auto* body = GetComponent<engine::Rigidbody>()) body->Sleep();
      },
      kSleepAfter);
}

void BreakWindow::OnTriggerEnter(engine::Collider& other) {
  // Two cars arriving in the same step both report; the window breaks once.
  if (broken_) return;
  engine::Renderer* pane = nullptr;
  if (other.CompareTag(Constants::playerTag))
    pane = meshRenderer.get();
  else if (other.CompareTag(Constants::enemyTag))
    pane = GetComponent<engine::MeshRenderer>();
  else
    return;
  broken_ = true;

  if (pane) pane->SetEnabled(false);
  for (auto* c : gameObject().GetComponents<engine::Collider>()) c->SetEnabled(false);
  if (auto* shards = breakAbleObject.get()) shards->SetActive(true);
  engine::Destroy(&gameObject(), kRemoveAfter);
}

}  // namespace game
