/*
 * Checks the on-screen notice for preference changes that could not be saved. A PlayerPrefs change
 * goes to the world's store, which keeps it readable but returns false while its disk refuses.
 * SaveNotice then draws the store's reason as a label each frame, and a separate poller retries
 * every 3 seconds until the change lands and the label goes.
 */
#include "platform/save_notice.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/ui.h"
#include "support/world_fixture.h"

namespace {

// A store whose disk can be made to refuse writes: refused changes stay pending until a retry
// finds the disk willing again.
class FlakyStore : public engine::MemoryPrefsStore {
 public:
  bool refusing = false;
  int retries = 0;
  // disk holds what has landed, and pending what still waits; the latest value for a key replaces
  // an earlier one.
  std::map<std::string, engine::PrefValue, std::less<>> disk, pending;

  bool Write(std::string_view key, engine::PrefValue value) override {
    // Goes first so that reads see the new value even if the disk refuses, and before value is
    // moved away below.
    MemoryPrefsStore::Write(key, value);
    pending.insert_or_assign(std::string(key), std::move(value));
    return RetryPending();
  }
  bool RetryPending() override {
    // Write comes through here too, so a change counts as one try in addition to the poller's.
    ++retries;
    if (refusing) return false;
    for (auto& [k, v] : pending) disk.insert_or_assign(k, v);
    pending.clear();
    return true;
  }
  std::string UnsavedReason() const override {
    return pending.empty() ? "" : "No space left on device";
  }
};

class SaveNoticeTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    // Must come first, as the lines below need the world it sets up.
    WorldTest::SetUp();
    store = std::make_shared<FlakyStore>();
    world->SetPrefs(store);
    world->guiPass = true;
    engine::GameObject::Create("SaveNotice")->AddComponent<engine::SaveNotice>();
    engine::RetryUnsavedPrefs(*world, 3.0);
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (auto& l : engine::Gui::LabelsThisFrame()) out.push_back(l.text);
    return out;
  }
  std::shared_ptr<FlakyStore> store;
};

TEST_F(SaveNoticeTest, ShownWhileAChangeIsUnsavedRetriedEveryFewSecondsAndClearedWhenItLands) {
  RunFrames(1);
  EXPECT_TRUE(Labels().empty());
  EXPECT_EQ(engine::UnsavedProgressNotice(), "");

  store->refusing = true;
  EXPECT_FALSE(engine::PlayerPrefs::SetInt("Coins", 65500));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Coins"), 65500);  // the run goes on with it
  RunFrames(1);
  EXPECT_EQ(Labels(), std::vector<std::string>{"Progress not saved: No space left on device"});

  // Retried on the poller's beat while the disk refuses, and not every frame.
  const int before = store->retries;
  // 2.5 s is short of the 3 s beat, and the further 1 s crosses it exactly once.
  RunSeconds(2.5);
  EXPECT_EQ(store->retries, before);
  RunSeconds(1.0);
  EXPECT_EQ(store->retries, before + 1);

  store->refusing = false;
  // Longer than a full beat, so one retry is sure to fall inside it.
  RunSeconds(3.1);
  EXPECT_EQ(store->disk.at("Coins"), engine::PrefValue(int32_t{65500}));
  // Labels belong to a single frame, so another is drawn now that the change has landed.
  RunFrames(1);
  EXPECT_TRUE(Labels().empty());
  EXPECT_EQ(engine::UnsavedProgressNotice(), "");
}

TEST_F(SaveNoticeTest, AStoreStandingInForAMissingDataDirectorySaysSo) {
  // Given a reason, the in-memory store reports every change as unsaved and hands that reason to
  // the notice.
  world->SetPrefs(std::make_shared<engine::MemoryPrefsStore>("no data directory: HOME is not set"));
  EXPECT_FALSE(engine::PlayerPrefs::SetInt("Coins", 1));
  EXPECT_FALSE(engine::PlayerPrefs::DeleteKey("Coins"));
  EXPECT_EQ(engine::UnsavedProgressNotice(),
            "Progress not saved: no data directory: HOME is not set");
  // The tests' own in-memory store counts every change as kept.
  world->SetPrefs(std::make_shared<engine::MemoryPrefsStore>());
  EXPECT_TRUE(engine::PlayerPrefs::SetInt("Coins", 1));
  EXPECT_EQ(engine::UnsavedProgressNotice(), "");
}

}  // namespace
