#include "host/replay_session.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine.h"
#include "platform/replay_file.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"

namespace {

namespace fs = std::filesystem;

class ReplaySessionTest : public testsupport::WorldTest {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      world->Frame(kStep);
      session.AfterFrame(*world);
    }
  }
  testsupport::TempDir tmp{"carcombat_session"};
  host::ReplaySession session;
};

// In the window a mission's end keeps the run up to then, shown from just before the mission.
TEST_F(ReplaySessionTest, AMissionEndKeepsAReplayShownFromTheMissionsStart) {
  world->RegisterScene("MainMenu", 1, [] {});
  world->RegisterScene("GamePlay", 2, [] {});
  const fs::path dir = tmp.path() / "replays";
  session.KeepMissions(dir, "GamePlay");  // the run was asked to go straight to the mission
  ASSERT_TRUE(session.Attach(*world, tmp.path(), 3));
  world->LoadSceneNow("MainMenu");
  Frames(250);
  world->LoadScene("GamePlay");
  Frames(100);
  EXPECT_TRUE(session.MissionToWatch().empty());

  auto* panel = engine::GameObject::Create("GameWinPanel");
  Frames(1);
  const std::string file = session.MissionToWatch();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(fs::path(file).parent_path(), dir);
  std::string error;
  auto replay = engine::replay::ReadFile(file, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->frames.size(), 351u);
  EXPECT_EQ(replay->header.host, engine::replay::HostKind::Window);
  EXPECT_EQ(replay->header.scene, "GamePlay");
  EXPECT_EQ(replay->header.watchFrom, 251u - 180u);
  ASSERT_TRUE(replay->frames.back().digest);
  EXPECT_EQ(replay->frames.back().digest->parts[0], "GamePlay");

  // Once the panel goes there is nothing to watch, and the next end keeps a second replay.
  engine::Destroy(panel);
  Frames(1);
  EXPECT_TRUE(session.MissionToWatch().empty());
  engine::GameObject::Create("GameOverPanel");
  Frames(1);
  EXPECT_FALSE(session.MissionToWatch().empty());
  EXPECT_NE(session.MissionToWatch(), file);
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
