/*
 * Turns the preferences store's unsaved reason into the text the player sees, draws it in the GUI
 * pass, and polls on unscaled time to retry pending changes.
 */
#include "platform/save_notice.h"

#include <memory>

#include "platform/device.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {

std::string UnsavedProgressNotice() {
  std::string why = World::Get().Prefs().UnsavedReason();
  if (why.empty()) return why;
  std::string notice = "Progress not saved: ";
  notice += why;
  return notice;
}

void RetryUnsavedPrefs(World& world, double seconds) {
  // Shared because the lambda's captures are const, yet the time must move on.
  auto last = std::make_shared<double>(world.unscaledTime());
  world.AddPoller([&world, last, seconds] {
    if (world.unscaledTime() - *last < seconds) return;
    *last = world.unscaledTime();
    if (!world.Prefs().UnsavedReason().empty()) world.Prefs().RetryPending();
  });
}

void SaveNotice::OnGui() {
  std::string notice = UnsavedProgressNotice();
  if (notice.empty()) return;
  const float width = static_cast<float>(Device::screenWidth());
  // An 800 wide screen gives 780.
  Gui::Label(10, 6, width > 20 ? width - 20 : width, 30, std::move(notice));
}

}  // namespace engine
