/*
 * Checks small visual components: a turntable with its camera rig, spinning coins and UI, timed
 * removal, a pop-up hider and a screenshot taker. The fixture installs scripted input on the
 * world, so a test plays pointer and key events, runs frames and reads rotations or object state
 * back. The screenshot fixture adds a small screen and reads the saved PNG files from the data
 * directory. Its tests follow the stored "ssNo" counter, which holds the number for the next shot,
 * through restarts, outside changes and loss.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "actors/animation_action_trigger.h"
#include "actors/cam_rotate.h"
#include "actors/coins_rotator.h"
#include "actors/destroy_after_time.h"
#include "actors/rotate_ui.h"
#include "actors/screen_shot_taker.h"
#include "mission/game_objects_container.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

class VisualBehavioursTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    input = engine::ScriptedInput::Install(*world);
  }
  // Turn about the world's vertical axis, -180 .. 180.
  static float Yaw(const GameObject* o) {
    // Angles come back as 0 to 360, so 350 is turned into -10 and small turns either way compare
    // near zero.
    float y = o->transform().eulerAngles().y;
    return y > 180 ? y - 360 : y;
  }
  std::shared_ptr<engine::ScriptedInput> input;
};

TEST_F(VisualBehavioursTest, TurntableFollowsADragOneDegreePerFivePixelsThenSpinsOnItsOwn) {
  auto* table = GameObject::Create("table");
  auto* rig = GameObject::Create("rig");
  auto* cam = GameObject::Create("showroom")->AddComponent<game::CamRotate>();
  cam->target = table;
  cam->camObj = rig;
  cam->speed = 30;
  input->PointerDown({100, 200});
  RunFrames(1);  // the press only marks where the drag starts
  EXPECT_NEAR(Yaw(table), 0.0f, 1e-3f);
  input->SetPointer({120, 260});  // up and down moves turn nothing
  RunFrames(1);
  input->SetPointer({150, 200});
  RunFrames(1);
  // The pointer went from x = 100 to 150: 20 pixels give 4 degrees and 30 more give 6. The 60
  // pixels up and back down add nothing.
  EXPECT_NEAR(Yaw(table), 10.0f, 1e-3f);
  input->SetPointer({150, 200});
  RunFrames(5);  // held still: no spin while held
  EXPECT_NEAR(Yaw(table), 10.0f, 1e-3f);

  input->PointerUp();
  RunGameSeconds(1.0);
  // One second at speed 30 is added to the 10 degrees from the drag. The slack covers a frame more
  // or less, which is half a degree at 60 frames a second.
  EXPECT_NEAR(Yaw(table), 40.0f, 0.6f);
}

TEST_F(VisualBehavioursTest, CameraRigEasesTowardTheTurntableByTenTimesTheFrameTime) {
  auto* table = GameObject::Create("table");
  table->transform().SetEulerAngles({0, 90, 0});
  auto* rig = GameObject::Create("rig");
  auto* cam = GameObject::Create("showroom")->AddComponent<game::CamRotate>();
  cam->target = table;
  cam->camObj = rig;
  // The share is 10 x 1/60, a sixth, and a sixth of 90 degrees is 15.
  RunFrames(1, 1.0f / 60);  // a sixth of the way
  EXPECT_NEAR(Yaw(rig), 15.0f, 0.01f);
  RunFrames(300);
  EXPECT_NEAR(Yaw(rig), 90.0f, 0.01f);
}

TEST_F(VisualBehavioursTest, CoinsRotatorSpinsOnlyTheCoinsItStartedWith) {
  auto* holder = GameObject::Create("coins");
  auto* a = GameObject::Create("a", &holder->transform());
  auto* b = GameObject::Create("b", &holder->transform());
  b->transform().localPosition = {3, 0, 0};
  b->transform().localRotation = engine::AngleAxis(90, {1, 0, 0});  // stood on its edge
  holder->AddComponent<game::CoinsRotator>();
  // The rotator collects its coins when it starts, so this frame has to run before "late" is added
  // for that coin to be left out.
  RunFrames(1);
  auto* late = GameObject::Create("late", &holder->transform());
  // Taken after the first frame, so whatever that frame may have turned does not count toward the
  // half second measured next.
  auto aBefore = a->transform().rotation(), bBefore = b->transform().rotation();
  RunGameSeconds(0.5);
  EXPECT_NEAR(engine::Angle(aBefore, a->transform().rotation()), 50.0f, 0.01f);
  // About its own vertical axis, which is the world's z for the coin on its edge.
  auto want = bBefore * engine::AngleAxis(50, {0, 1, 0});
  EXPECT_LT(engine::Angle(want, b->transform().rotation()), 0.01f);
  EXPECT_EQ(b->transform().position(), (engine::Vec3{3, 0, 0}));
  EXPECT_LT(engine::Angle(late->transform().rotation(), engine::kIdentity), 1e-4f);

  engine::Destroy(a);  // a coin collected meanwhile
  // The rotator still has the destroyed coin on its list and must pass over it.
  EXPECT_NO_THROW(RunFrames(3));
}

TEST_F(VisualBehavioursTest, RotateUITurnsPerFrameScaledByTheTimeScale) {
  struct Case {
    float timeScale;
    float after10Frames;
  } cases[] = {{1, 20}, {0.5f, 10}, {0, 0}};
  for (auto c : cases) {
    SetUp();
    auto* spinner = GameObject::Create("spinner");
    spinner->AddComponent<game::RotateUI>()->speed = 2;
    // Set after SetUp, since each case starts on a new world. At half scale, ten frames of 2
    // degrees give 10 instead of 20.
    engine::Time::SetTimeScale(c.timeScale);
    RunFrames(10, 1.0f / 30);  // the frame rate does not matter
    EXPECT_NEAR(spinner->transform().eulerAngles().z, c.after10Frames, 1e-3f) << c.timeScale;
    EXPECT_NEAR(spinner->transform().eulerAngles().y, 0, 1e-3f);
    TearDown();
  }
  // The loop closed its last world, so the framework's own TearDown needs a new one to close.
  SetUp();
}

TEST_F(VisualBehavioursTest, DestroyAfterTimeRemovesItsObjectOnTime) {
  auto* now = GameObject::Create("now");
  now->AddComponent<game::DestroyAfterTime>();
  auto* later = GameObject::Create("later");
  later->AddComponent<game::DestroyAfterTime>()->time = 1.5f;
  // Refs turn null once their objects are destroyed, so they can be asked after the removal.
  Ref<GameObject> nowRef = now, laterRef = later;
  RunFrames(1);
  EXPECT_FALSE(nowRef) << "time 0: gone at the end of its first frame";
  RunGameSeconds(1.4);
  EXPECT_TRUE(laterRef);
  RunGameSeconds(0.2);
  EXPECT_FALSE(laterRef);
}

TEST_F(VisualBehavioursTest, KillPopUpAnimationEndHidesThePopUp) {
  auto* trigger = GameObject::Create("popup anim")->AddComponent<game::AnimationActionTrigger>();
  EXPECT_NO_THROW(trigger->DisableEnemyKilledPopUp());  // no registry in this scene
  auto* registry = GameObject::Create("GameObjectsContainer");
  auto* popUp = GameObject::Create("killPopUp");
  // The registry is added after the first call, so the trigger has to look it up again on the
  // second one.
  registry->AddComponent<game::GameObjectsContainer>()->ui.killPopUp = popUp;
  trigger->DisableEnemyKilledPopUp();
  EXPECT_FALSE(popUp->activeSelf());
}

class ScreenShotTakerTest : public VisualBehavioursTest {
 protected:
  void SetUp() override {
    VisualBehavioursTest::SetUp();
    device->SetScreenSize(32, 18);
  }
  game::ScreenShotTaker* Start() {
    auto* t = GameObject::Create("dev")->AddComponent<game::ScreenShotTaker>();
    RunFrames(1);
    return t;
  }
  void PressA() {
    input->Tap(engine::KeyCode::A);
    RunFrames(1);
  }
  // Width and height of a PNG in the data directory; zeros when there is none.
  std::pair<int, int> Png(const std::string& name) {
    engine::SpriteRef s = engine::LoadSpriteFile(device->persistentDataPath() / name);
    if (!s) return {0, 0};
    return {s->width, s->height};
  }
};

TEST_F(ScreenShotTakerTest, KeyASavesNumberedShotsAtTwiceTheScreenSizeAcrossRestarts) {
  // The counter lives in the real store file, which outlives the run.
  const auto file = device->persistentDataPath() / "prefs.db";
  // The store has to be in place before Start, so that the taker counts in the file and not in the
  // fixture's own store.
  world->SetPrefs(std::shared_ptr<engine::PrefsStore>(engine::SqlitePrefsStore::Open(file)));
  Start();
  PressA();
  PressA();
  EXPECT_EQ(Png("0.png"), std::make_pair(64, 36));
  EXPECT_EQ(Png("1.png"), std::make_pair(64, 36));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ssNo", -1), 2);

  // The next run: a new world over the same data directory and store file.
  world = &engine::World::Fresh();
  // The new world has none of the old one's services: device, store and input are all put in
  // again. Keeping the same device keeps the data directory.
  world->SetService<engine::DeviceService>(device);
  world->SetPrefs(std::shared_ptr<engine::PrefsStore>(engine::SqlitePrefsStore::Open(file)));
  input = engine::ScriptedInput::Install(*world);
  Start();
  PressA();
  EXPECT_EQ(Png("2.png"), std::make_pair(64, 36));
  EXPECT_EQ(Png("3.png"), std::make_pair(0, 0));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ssNo", -1), 3);
}

TEST_F(ScreenShotTakerTest, TakeScreenShotFollowsTheStoredCounter) {
  auto* taker = Start();
  engine::PlayerPrefs::SetInt("ssNo", 7);  // written by another taker meanwhile
  taker->TakeScreenShot();
  EXPECT_EQ(Png("7.png"), std::make_pair(64, 36));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ssNo", -1), 8);
  // The key press goes through the same stored counter, so it takes 8; a count kept inside the
  // taker since Start would have given another number.
  PressA();
  EXPECT_EQ(Png("8.png"), std::make_pair(64, 36));
}

TEST_F(ScreenShotTakerTest, ALostCounterTakesTheNextFreeNumberAndKeepsOlderShots) {
  // The shots before and after the loss differ in size, 16x8 against 64x36, so the size of a file
  // shows whether it was overwritten.
  device->SetScreenSize(8, 4);
  auto* taker = Start();
  PressA();
  PressA();  // 0.png and 1.png at 16x8
  engine::PlayerPrefs::DeleteKey("ssNo");
  device->SetScreenSize(32, 18);
  taker->TakeScreenShot();
  EXPECT_EQ(Png("0.png"), std::make_pair(16, 8));
  EXPECT_EQ(Png("1.png"), std::make_pair(16, 8));
  EXPECT_EQ(Png("2.png"), std::make_pair(64, 36));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ssNo", -1), 3);
  // Numbers 1 and 2 are taken, so the taker moves on to 3.
  engine::PlayerPrefs::SetInt("ssNo", 1);  // a counter that fell behind
  taker->TakeScreenShot();
  EXPECT_EQ(Png("3.png"), std::make_pair(64, 36));
  EXPECT_EQ(Png("1.png"), std::make_pair(16, 8));
}

}  // namespace
