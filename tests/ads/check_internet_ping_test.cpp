#include "ads/check_internet_ping_varnok.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "support/ping_double.h"
#include "support/world_fixture.h"

namespace {

using game::CheckInternetPing_Varnok;

class CheckInternetPingTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    CheckInternetPing_Varnok::_instance = nullptr;
    pings = std::make_shared<testsupport::PingDouble>();
    world->SetService<engine::PingService>(pings);
    probe = engine::GameObject::Create("Probe")->AddComponent<CheckInternetPing_Varnok>();
  }
  // Asks for a verdict, recording each callback.
  void Request() {
    probe->CheckInternetConnection([this](bool v, std::shared_ptr<engine::Ping> p) {
      verdicts.push_back(v);
      lastPing = std::move(p);
    });
  }

  std::shared_ptr<testsupport::PingDouble> pings;
  CheckInternetPing_Varnok* probe = nullptr;
  std::vector<bool> verdicts;
  std::shared_ptr<engine::Ping> lastPing;
};

// The reply time against the limit, the time-out against the time waited. Each request is made
// after a frame of `step` game seconds, so its first pass adds that step too. Real frames are
// 0.1 s (the engine clamps longer ones) and the time scale makes the game step.
struct Case {
  const char* what;
  float step;
  int framesBeforeAnswer;      // whole frames run after the request before the ping answers
  std::optional<int> replyMs;  // none: never answers
  int framesToVerdict;         // frames after the request until the verdict arrives
  bool verdict;
};

TEST_F(CheckInternetPingTest, VerdictByReplyTimeAndTimeOut) {
  const Case cases[] = {
      {"30 ms after 0.2 s waited", 0.1f, 1, 30, 2, true},
      {"119 ms is still fast enough", 0.1f, 0, 119, 1, true},
      {"120 ms is too slow", 0.1f, 0, 120, 1, false},
      {"150 ms within the time-out", 0.1f, 2, 150, 3, false},
      {"never answers, 0.4 s per pass: 0.4, 0.8, 1.2, then the end", 0.4f, 99, std::nullopt, 3,
       false},
      {"answers just after the pass that reached the time-out exactly", 0.5f, 2, 10, 2, false},
      {"answers inside the request's own frame", 0.1f, 0, 5, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    verdicts.clear();
    world->SetTimeScale(c.step / 0.1f);
    RunFrames(1, 0.1f);
    Request();
    int frames = 0;
    for (; frames < 20 && verdicts.empty(); ++frames) {
      if (c.replyMs && frames == c.framesBeforeAnswer) pings->Last()->Answer(*c.replyMs);
      RunFrames(1, 0.1f);
    }
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0], c.verdict);
    EXPECT_EQ(frames, c.framesToVerdict);
    EXPECT_EQ(lastPing.get(), pings->Last());
    EXPECT_FALSE(probe->IsBusy());
    EXPECT_EQ(probe->TempTime(), 0.0f);
  }
  EXPECT_EQ(pings->started.size(), std::size(cases));  // one fresh ping per check
  EXPECT_EQ(pings->Last()->address, "127.0.0.1");
}

TEST_F(CheckInternetPingTest, ADoneAndFastPingGivesItsVerdictInsideTheRequest) {
  pings->answerAtOnce = 3;
  Request();
  EXPECT_EQ(verdicts, std::vector<bool>{true});
  EXPECT_FALSE(probe->IsBusy());
}

TEST_F(CheckInternetPingTest, ASecondRequestWhileBusyIsDroppedForGood) {
  int second = 0;
  Request();
  probe->CheckInternetConnection([&](bool, auto) { ++second; });
  EXPECT_EQ(pings->started.size(), 1u);
  pings->Last()->Answer(20);
  RunFrames(5);
  EXPECT_EQ(verdicts, std::vector<bool>{true});
  EXPECT_EQ(second, 0);
  Request();  // idle again: a fresh check
  EXPECT_EQ(pings->started.size(), 2u);
}

TEST_F(CheckInternetPingTest, AtTimeScaleZeroOnlyTheTimeOutWaits) {
  world->SetTimeScale(0);
  Request();
  RunFrames(600);
  EXPECT_TRUE(verdicts.empty());
  EXPECT_TRUE(probe->IsBusy());
  world->SetTimeScale(1);
  RunGameSeconds(1.1);
  EXPECT_EQ(verdicts, std::vector<bool>{false});

  // And a ping done during the pause ends the check with its own verdict.
  world->SetTimeScale(0);
  Request();
  RunFrames(10);
  pings->Last()->Answer(40);
  RunFrames(1);
  EXPECT_EQ(verdicts, (std::vector<bool>{false, true}));
}

TEST_F(CheckInternetPingTest, TheFirstLiveProbeRegistersAndADestroyedOneStopsItsCheck) {
  EXPECT_EQ(CheckInternetPing_Varnok::_instance.get(), probe);
  auto* second = engine::GameObject::Create("P2")->AddComponent<CheckInternetPing_Varnok>();
  EXPECT_EQ(CheckInternetPing_Varnok::_instance.get(), probe);

  Request();
  engine::Destroy(&probe->gameObject());
  RunFrames(1);
  pings->Last()->Answer(10);
  RunFrames(3);
  EXPECT_TRUE(verdicts.empty());  // the check went with its object
  EXPECT_EQ(CheckInternetPing_Varnok::_instance.get(), nullptr);
  auto* third = engine::GameObject::Create("P3")->AddComponent<CheckInternetPing_Varnok>();
  EXPECT_EQ(CheckInternetPing_Varnok::_instance.get(), third);
  (void)second;
}

TEST_F(CheckInternetPingTest, RealPingOfLoopbackGivesATrueVerdict) {
  if (engine::IcmpPingService::Available() == engine::IcmpPingService::SocketKind::None)
    GTEST_SKIP() << "this system allows neither an ICMP datagram socket nor a raw socket";
  engine::IcmpPingService::Install(*world);
  Request();
  // 1 s of game time at 1/60 s per frame, with real time passing for the reply.
  for (int i = 0; i < 120 && verdicts.empty(); ++i) {
    RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(verdicts.size(), 1u);
  EXPECT_TRUE(verdicts[0]);
  EXPECT_LT(lastPing->time(), 120);
}

}  // namespace
