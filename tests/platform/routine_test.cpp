/*
 * Checks how coroutines run by components are started, resumed, nested, stopped and timed.
 * StartCoroutine runs the body at once up to its first wait, and later frames resume it when that
 * wait is over. Runner's coroutines append to a shared list of steps, so tests compare order as
 * well as outcome, while handles tell whether a sequence still runs. Other tests cover what ends a
 * sequence early: Stop, an exception, destruction of its owner, or a scene load.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::Routine;
using engine::RoutineHandle;

struct Runner : engine::Component {
  std::vector<std::string> steps;

  Routine GameWait(double s) {
    co_await engine::WaitForSeconds(s);
    steps.push_back("game");
  }
  Routine RealWait(double s) {
    co_await engine::WaitForSecondsRealtime(s);
    steps.push_back("real");
  }
  Routine Frames() {
    steps.push_back("f0:" + std::to_string(engine::Time::frameCount()));
    co_await engine::NextFrame();
    steps.push_back("f1:" + std::to_string(engine::Time::frameCount()));
    co_await engine::EndOfFrame();
    steps.push_back("eof:" + std::to_string(engine::Time::frameCount()));
  }
  Routine Child() {
    steps.push_back("child in");
    co_await engine::WaitForSeconds(0.5);
    steps.push_back("child out");
  }
  Routine Parent() {
    steps.push_back("parent in");
    co_await Child();
    steps.push_back("parent out");
  }
  // The co_return makes this a coroutine although it never suspends, so its exception passes
  // through the coroutine machinery instead of being thrown straight at the caller.
  Routine Instant(bool fail) {
    steps.push_back("instant");
    if (fail) throw std::runtime_error("instant failed");
    co_return;
  }
  Routine ParentOfInstant(bool fail) {
    co_await Instant(fail);
    co_await Instant(false);
    steps.push_back("after instant");
  }
  Routine Counter() {
    for (int i = 1; i <= 3; ++i) co_yield i;
  }
  // Never finishes by itself, so when it ends, something outside must have ended it. ticks counts
  // how often the body has been resumed, plus its first run.
  Routine Forever() {
    for (;;) {
      ++ticks;
      co_await engine::NextFrame();
    }
  }
  Routine WaitOther(RoutineHandle other) {
    co_await other;
    steps.push_back("other ended");
  }
  int ticks = 0;
};

class RoutineTest : public testsupport::WorldTest {
 protected:
  Runner* MakeRunner() { return GameObject::Create("r")->AddComponent<Runner>(); }
};

TEST_F(RoutineTest, TimeScaleZeroHoldsGameWaitsButNotRealWaits) {
  auto* r = MakeRunner();
  r->StartCoroutine(r->GameWait(1.0));
  r->StartCoroutine(r->RealWait(1.0));
  world->SetTimeScale(0);
  RunSeconds(2.0);
  EXPECT_EQ(r->steps, std::vector<std::string>{"real"});
  world->SetTimeScale(0.5f);
  RunSeconds(1.5);
  EXPECT_TRUE(r->steps.size() == 1);  // 0.75 s of game time so far
  // Adds 0.6 * 0.5 = 0.3 s of game time, 1.05 s in all, which passes the 1 s wait.
  RunSeconds(0.6);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"real", "game"}));
}

TEST_F(RoutineTest, NextFrameAndEndOfFrameOrdering) {
  auto* r = MakeRunner();
  // Brings the frame count to 2, which is the number "f0" records below.
  RunFrames(2);
  struct Marker : engine::Component {
    std::vector<std::string>* steps;
    void OnUpdate() override {
      steps->push_back("update:" + std::to_string(engine::Time::frameCount()));
    }
  };
  auto* m = GameObject::Create("m")->AddComponent<Marker>();
  // Must be set before the next frame, because OnUpdate writes through this pointer.
  m->steps = &r->steps;
  r->StartCoroutine(r->Frames());  // runs at once up to its first wait, outside a frame
  RunFrames(2);
  // Frame 3: the marker starts and updates, then the sequence resumes, then end of frame.
  EXPECT_EQ(r->steps, (std::vector<std::string>{"f0:2", "update:3", "f1:3", "eof:3", "update:4"}));
}

TEST_F(RoutineTest, NestedSequenceRunsToItsEndBeforeTheParentGoesOn) {
  auto* r = MakeRunner();
  auto h = r->StartCoroutine(r->Parent());
  EXPECT_EQ(r->steps, (std::vector<std::string>{"parent in", "child in"}));
  RunGameSeconds(0.6);
  EXPECT_EQ(r->steps,
            (std::vector<std::string>{"parent in", "child in", "child out", "parent out"}));
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, NestedSequenceThatNeverWaitsLetsTheParentGoOnAtOnce) {
  auto* r = MakeRunner();
  auto h = r->StartCoroutine(r->ParentOfInstant(false));
  EXPECT_EQ(r->steps, (std::vector<std::string>{"instant", "instant", "after instant"}));
  EXPECT_FALSE(h.IsRunning());

  r->steps.clear();
  // The child's exception ends the parent too: neither the second Instant nor "after instant" is
  // reached. It is logged rather than thrown out of StartCoroutine.
  auto failing = r->StartCoroutine(r->ParentOfInstant(true));
  EXPECT_EQ(r->steps, (std::vector<std::string>{"instant"}));
  EXPECT_FALSE(failing.IsRunning());
  EXPECT_TRUE(LoggedError("Exception: instant failed"));
}

TEST_F(RoutineTest, WaitingOnAnotherSequenceAndStoppingIt) {
  auto* r = MakeRunner();
  auto forever = r->StartCoroutine(r->Forever());
  r->StartCoroutine(r->WaitOther(forever));
  RunFrames(5);
  EXPECT_TRUE(r->steps.empty());
  // A stopped sequence counts as ended for whoever awaits it, so WaitOther goes on instead of
  // hanging.
  forever.Stop();
  EXPECT_FALSE(forever.IsRunning());
  int ticks = r->ticks;
  RunFrames(2);
  EXPECT_EQ(r->ticks, ticks);
  EXPECT_EQ(r->steps, std::vector<std::string>{"other ended"});
}

TEST_F(RoutineTest, YieldedValuesAreKeptOneFrameApart) {
  auto* r = MakeRunner();
  auto h = r->StartCoroutine(r->Counter());
  // The first co_yield is reached inside StartCoroutine, so 1 is there before any frame has run.
  EXPECT_EQ(h.Last<int>(), 1);
  RunFrames(1);
  EXPECT_EQ(h.Last<int>(), 2);
  // One frame yields 3 and the next lets the loop finish.
  RunFrames(2);
  EXPECT_EQ(h.Last<int>(), 3);  // the last value outlives the sequence
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, SequencesEndWithTheirOwnerAndWithASceneLoad) {
  auto* r = MakeRunner();
  auto h = r->StartCoroutine(r->Forever());
  engine::Destroy(&r->gameObject());
  RunFrames(1);
  EXPECT_FALSE(h.IsRunning());

  Runner* inScene = nullptr;
  // The callback fills inScene while the scene loads, so it is valid only once LoadSceneNow has
  // returned.
  world->RegisterScene("A", 1, [&] { inScene = GameObject::Create("a")->AddComponent<Runner>(); });
  world->RegisterScene("B", 2, [] {});
  world->LoadSceneNow("A");
  auto h2 = inScene->StartCoroutine(inScene->Forever());
  auto h3 = inScene->Invoke([] { FAIL() << "invoke ran after its scene was unloaded"; }, 1.0);
  RunFrames(3);
  EXPECT_TRUE(h2.IsRunning());
  world->LoadScene("B");
  RunFrames(100);
  EXPECT_FALSE(h2.IsRunning());
  EXPECT_FALSE(h3.IsRunning());
  // The ended sequences must also be gone from the world's own list, not merely reported as
  // stopped.
  EXPECT_EQ(world->routines().Count(), 0u);
}

TEST_F(RoutineTest, InvokeRunsOnceAfterGameSecondsAndCanBeCancelled) {
  auto* r = MakeRunner();
  int calls = 0;
  r->Invoke([&] { ++calls; }, 0.5);
  RunGameSeconds(0.45);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(r->IsInvoking());
  // 0.45 + 0.1 = 0.55 s, just past the 0.5 s delay.
  RunGameSeconds(0.1);
  EXPECT_EQ(calls, 1);
  // Calls fall due at 0.1, 0.2 and 0.3 s, so 0.35 s gives three; with the single call before them
  // that makes the 4 expected below.
  r->InvokeRepeating([&] { ++calls; }, 0.1, 0.1);
  RunGameSeconds(0.35);
  r->CancelInvoke();
  // Taken after the cancel, so any later call would show as a difference.
  int after = calls;
  RunGameSeconds(1);
  EXPECT_EQ(calls, after);
  EXPECT_GE(after, 4);
}

TEST_F(RoutineTest, ExceptionInsideASequenceEndsItWithALogLine) {
  struct Bad : engine::Component {
    Routine Run() {
      co_await engine::NextFrame();
      throw std::runtime_error("bad step");
    }
  };
  auto* b = GameObject::Create("b")->AddComponent<Bad>();
  auto h = b->StartCoroutine(b->Run());
  RunFrames(2);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(LoggedError("Exception: bad step"));
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
  auto* r = MakeRunner();
  r->gameObject().SetActive(false);
  auto h = r->StartCoroutine(r->Forever());
  EXPECT_FALSE(h.IsRunning());
  // Forever raises ticks before its first wait, so 0 proves the body was never entered.
  EXPECT_EQ(r->ticks, 0);
}

}  // namespace
