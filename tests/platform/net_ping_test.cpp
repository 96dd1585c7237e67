#include "platform/net_ping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/world_fixture.h"

namespace {

using engine::IcmpPingService;
using engine::Ping;

class NetPingTest : public testsupport::WorldTest {
 protected:
  // Polls through the frame loop, with a little real time per frame for the reply to arrive.
  bool RunUntilDone(const Ping& ping, int frames = 500) {
    for (int i = 0; i < frames && !ping.isDone(); ++i) {
      RunFrames(1);
      if (!ping.isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ping.isDone();
  }
};

TEST_F(NetPingTest, LoopbackAnswersWithASmallReplyTime) {
  if (IcmpPingService::Available() == IcmpPingService::SocketKind::None)
    GTEST_SKIP() << "this system allows neither an ICMP datagram socket nor a raw socket";
  IcmpPingService::Install(*world);
  auto ping = engine::PingService::Current().Start("127.0.0.1");
  EXPECT_EQ(ping->time(), Ping::kFailedTime);  // nothing to report before the reply
  ASSERT_TRUE(RunUntilDone(*ping));
  EXPECT_GE(ping->time(), 0);
  EXPECT_LT(ping->time(), 120);
  EXPECT_EQ(ping->ip(), "127.0.0.1");

  // Two at once are told apart by their sequence numbers.
  auto a = engine::PingService::Current().Start("127.0.0.1");
  auto b = engine::PingService::Current().Start("127.0.0.1");
  ASSERT_TRUE(RunUntilDone(*a));
  ASSERT_TRUE(RunUntilDone(*b));
  EXPECT_LT(a->time(), 120);
  EXPECT_LT(b->time(), 120);
}

TEST_F(NetPingTest, APingThatCannotBeSentIsDoneAtOnceWithATimeNoCheckAccepts) {
  IcmpPingService::Install(*world);
  for (const char* address : {"", "not an address", "256.1.1.1", "::1", "127.0.0.1; reboot"}) {
    auto ping = engine::PingService::Current().Start(address);
    EXPECT_TRUE(ping->isDone()) << address;
    EXPECT_EQ(ping->time(), Ping::kFailedTime) << address;
  }
}

TEST_F(NetPingTest, AnUnansweredPingGivesUpAndFails) {
  if (IcmpPingService::Available() == IcmpPingService::SocketKind::None)
    GTEST_SKIP() << "this system allows neither an ICMP datagram socket nor a raw socket";
  auto service = IcmpPingService::Install(*world);
  service->giveUpSeconds = -1;  // already past when the first poll looks, before any reply
  auto ping = service->Start("127.0.0.1");
  // Replies are read before the give-up check, so a reply already waiting may still win; what
  // must never happen is a ping left running.
  RunFrames(1);
  EXPECT_TRUE(ping->isDone());
  EXPECT_TRUE(ping->time() == Ping::kFailedTime || ping->time() < 120);
}

// The headless player's pings: done at once, the same answer on any machine, and the same
// addresses refused as the real service refuses.
TEST_F(NetPingTest, ASteadyPingAnswersWellFormedAddressesAtOnce) {
  engine::SteadyPingService::Install(*world);
  const struct {
    const char* address;
    int time;
  } cases[] = {{"127.0.0.1", engine::SteadyPingService::kReplyMs},
               {"127.0.0.2", engine::SteadyPingService::kReplyMs},
               {"", Ping::kFailedTime},
               {"256.1.1.1", Ping::kFailedTime},
               {"::1", Ping::kFailedTime},
               {"127.0.0.1; reboot", Ping::kFailedTime}};
  for (const auto& c : cases) {
    auto ping = engine::PingService::Current().Start(c.address);
    EXPECT_TRUE(ping->isDone()) << c.address;
    EXPECT_EQ(ping->time(), c.time) << c.address;
    EXPECT_EQ(ping->ip(), c.address);
  }
}

}  // namespace
