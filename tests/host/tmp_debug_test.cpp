/*
 * Opens the main menu, presses through to what Play shows, lays the interface out at 1280x720 and
 * prints the place, size and font size of its text items; it checks no values.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "host/screen_layout.h"
#include "profile/constants.h"
#include "scenes/scenes_fixture.h"
namespace {
class TmpDebug : public testsupport::ScenesTest {};
TEST_F(TmpDebug, Dump) {
  world->LoadSceneNow(game::Constants::mainMenuName);
  RunFrames(2);
  Press("AcceptPolicy"); RunFrames(1); Press("CloseDailyRewards"); RunFrames(1); Press("Play"); RunFrames(1);
  auto l = host::LayOutInterface(*world, 1280, 720);
  for (auto& d : l.draws) if (d.kind == host::DrawItem::Kind::Text)
    std::printf("%d %.0f %.0f %.0f %.0f px=%.1f '%s'\n", (int)d.kind, d.rect.x, d.rect.y, d.rect.w, d.rect.h, d.fontPx, d.text.c_str());
}
}
