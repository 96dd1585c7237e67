/*
 * Tests the rules of the component world: the order of life-cycle calls, when scene loads and
 * destruction take effect, and how frames and fixed steps follow game time, then templates,
 * angles, resources, events and random draws. Test components write their calls into one shared
 * journal, which is compared with the exact sequence expected. Many effects wait for a frame
 * boundary, so the number of frames run between two checks is part of what is tested. Tests clear
 * the journal midway to look at a single frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Routine;

// Shared by all test components so that the order of calls across different objects can be seen.
// It outlives a single test, hence the clearing in SetUp.
std::vector<std::string> journal;

// Journals its life-cycle calls under its id but merely counts updates and fixed steps, so running
// more frames doesn't change the expected journal.
struct Probe : engine::Component {
  std::string id;
  explicit Probe(std::string i = "p") : id(std::move(i)) {}
  void OnCreate() override { journal.push_back("create " + id); }
  void OnEnable() override { journal.push_back("enable " + id); }
  void OnStart() override { journal.push_back("start " + id); }
  void OnUpdate() override { ++updates; }
  void OnFixedUpdate() override { ++fixedSteps; }
  void OnDisable() override { journal.push_back("disable " + id); }
  void OnDestroy() override { journal.push_back("destroy " + id); }
  int updates = 0;
  int fixedSteps = 0;
};

class EngineTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    journal.clear();
  }
};

TEST_F(EngineTest, SceneLoadCreatesEverythingBeforeEnablingAndInactiveObjectsWait) {
  world->RegisterScene("S", 1, [] {
    GameObject::Create("a")->AddComponent<Probe>("a");
    auto* hidden = GameObject::Create("h");
    // Switched off before the component is added, so the component never sees an active object and
    // "h" stays out of the journal.
    hidden->SetActive(false);
    hidden->AddComponent<Probe>("h");
    GameObject::Create("b")->AddComponent<Probe>("b");
  });
  world->LoadScene("S");
  RunFrames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"create a", "create b", "enable a", "enable b",
                                               "start a", "start b"}));
  EXPECT_EQ(GameObject::Find("h"), nullptr);  // inactive objects are not found
  EXPECT_EQ(engine::FindObjectsOfType<Probe>().size(), 2u);
}

TEST_F(EngineTest, InactiveObjectIsCreatedOnFirstActivation) {
  GameObject* hidden = nullptr;
  world->RegisterScene("S", 1, [&] {
    hidden = GameObject::Create("h");
    hidden->SetActive(false);
    hidden->AddComponent<Probe>("h");
  });
  world->LoadScene("S");
  RunFrames(2);
  EXPECT_TRUE(journal.empty());
  // Activation outside a frame runs create and enable at once; start waits for the next frame.
  hidden->SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"create h", "enable h"}));
  // Off and on again before any frame has run: this adds a disable and an enable, but no second
  // create, and start still comes just once.
  hidden->SetActive(false);
  hidden->SetActive(true);
  RunFrames(1);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"create h", "enable h", "disable h", "enable h", "start h"}));
}

TEST_F(EngineTest, SceneLoadDestroysOldObjectsButKeepsPersistentOnes) {
  world->RegisterScene("A", 1, [] {
    GameObject::Create("a")->AddComponent<Probe>("a");
    auto* keep = GameObject::Create("keep");
    keep->AddComponent<Probe>("keep");
    engine::DontDestroyOnLoad(keep);
  });
  world->RegisterScene("B", 2, [] { GameObject::Create("b")->AddComponent<Probe>("b"); });
  world->LoadSceneNow("A");
  RunFrames(1);
  Ref<GameObject> a = GameObject::Find("a");
  // From here the journal holds the scene change alone. The old scene is taken down completely
  // before the new one is built, and "keep" must not show up, as it is neither disabled nor
  // destroyed.
  journal.clear();
  world->LoadScene("B");
  EXPECT_TRUE(a);  // takes effect at the start of the next frame
  RunFrames(1);
  EXPECT_FALSE(a);
  EXPECT_NE(GameObject::Find("keep"), nullptr);
  EXPECT_EQ(world->ActiveScene().name, "B");
  EXPECT_EQ(world->ActiveScene().buildIndex, 2);
  EXPECT_EQ(journal, (std::vector<std::string>{"disable a", "destroy a", "create b", "enable b",
                                               "start b"}));
}

TEST_F(EngineTest, BackgroundLoadTakesEffectAfterAFewFrames) {
  world->RegisterScene("A", 1, [] { GameObject::Create("a"); });
  world->RegisterScene("B", 2, [] { GameObject::Create("b"); });
  world->LoadSceneNow("A");
  auto op = world->LoadSceneAsync("B");
  // One frame is too few for the background load and four in all are enough; the old scene stays
  // active in between.
  RunFrames(1);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(world->ActiveScene().name, "A");
  RunFrames(3);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(world->ActiveScene().name, "B");
  world->LoadScene("Nowhere");
  EXPECT_TRUE(LoggedError("Scene 'Nowhere' couldn't be loaded: no such scene"));
}

TEST_F(EngineTest, DestroyedObjectReadsAsNoneOnlyAfterTheFrameEnds) {
  auto* obj = GameObject::Create("x");
  auto* probe = obj->AddComponent<Probe>("x");
  auto* child = GameObject::Create("child", &obj->transform());
  child->AddComponent<Probe>("child");
  Ref<GameObject> ref = obj;
  Ref<Probe> probeRef = probe;
  Ref<GameObject> childRef = child;
  // Destroy marks the object, which stays usable until the frame ends. Its components and children
  // go with it, so all three references turn to none together.
  engine::Destroy(obj);
  EXPECT_TRUE(ref);
  RunFrames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(probeRef);
  EXPECT_FALSE(childRef);
  EXPECT_TRUE(ref == nullptr);
  // Reaching through a dead reference throws instead of touching freed memory.
  EXPECT_THROW(probeRef->id, engine::NullReferenceError);
  // Children go first.
  auto first = std::find(journal.begin(), journal.end(), "destroy child");
  auto second = std::find(journal.begin(), journal.end(), "destroy x");
  // Compares positions in the journal. If the child's entry were missing, first would be the end
  // and the check would fail.
  EXPECT_LT(first, second);
}

TEST_F(EngineTest, DelayedDestructionCountsGameTime) {
  Ref<GameObject> ref = GameObject::Create("x");
  engine::Destroy(ref.get(), 1.0);
  RunGameSeconds(0.9);
  EXPECT_TRUE(ref);
  // The delay of 1.0 has 0.1 left here. Five seconds pass with game time stopped and don't count;
  // the 0.2 afterwards bring the total to 1.1. RunSeconds is used for the stop because game time
  // doesn't advance at scale 0.
  world->SetTimeScale(0);
  RunSeconds(5);
  EXPECT_TRUE(ref);  // frozen game time holds it
  world->SetTimeScale(1);
  RunGameSeconds(0.2);
  EXPECT_FALSE(ref);
}

TEST_F(EngineTest, DestroyingOnlyAComponentKeepsItsObject) {
  auto* obj = GameObject::Create("x");
  Ref<Probe> p = obj->AddComponent<Probe>("x");
  engine::Destroy(p.get());
  RunFrames(1);
  EXPECT_FALSE(p);
  EXPECT_EQ(obj->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(GameObject::Find("x"), obj);
}

TEST_F(EngineTest, FixedStepsFollowGameTime) {
  auto* p = GameObject::Create("x")->AddComponent<Probe>("x");
  RunFrames(1);  // starts it
  // The frame that started the probe may already have made fixed steps, which would spoil the
  // count.
  p->fixedSteps = 0;
  RunGameSeconds(1.0);
  // 50 steps in a game second means a step of 0.02 s. One step of slack allows for time left over
  // from the frames before and after.
  EXPECT_NEAR(p->fixedSteps, 50, 1);
  world->SetTimeScale(0);
  RunFrames(30);
  EXPECT_NEAR(p->fixedSteps, 50, 1);
  EXPECT_EQ(world->deltaTime(), 0.0f);
  EXPECT_GT(world->unscaledDeltaTime(), 0.0f);
}

// Per-frame calls run in the order components were added, whatever is switched off, destroyed
// or added in the middle of a frame, and past components that have none.
TEST_F(EngineTest, PerFrameCallsKeepTheirOrderThroughChangesMadeDuringTheFrame) {
  struct Ticker : engine::Component {
    std::string id;
    std::function<void()> then;
    explicit Ticker(std::string i) : id(std::move(i)) {}
    void OnStart() override { journal.push_back("start " + id); }
    void OnUpdate() override {
      journal.push_back("update " + id);
      // The hook is emptied before it is called, so it runs once and later frames are unaffected.
      if (then) std::exchange(then, nullptr)();
    }
  };
  auto* obj = GameObject::Create("x");
  auto* a = obj->AddComponent<Ticker>("a");
  obj->AddComponent<engine::Component>();  // no per-frame call
  auto* b = obj->AddComponent<Ticker>("b");
  auto* c = GameObject::Create("y")->AddComponent<Ticker>("c");
  RunFrames(2);
  journal.clear();

  a->then = [&] {
    // b comes after a in the pass, so switching it off here already costs it this frame's update.
    // c is destroyed but still updated, since destruction waits for the end of the frame.
    b->SetEnabled(false);
    engine::Destroy(&c->gameObject());  // still runs this frame
    obj->AddComponent<Ticker>("d");     // waits for the next frame
  };
  RunFrames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"update a", "update c"}));

  journal.clear();
  // b's place is still ahead when a switches it on, so it is updated in this same frame. "start d"
  // comes first because waiting starts run before the updates.
  a->then = [&] { b->SetEnabled(true); };  // on again, later in the same pass
  RunFrames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"start d", "update a", "update b", "update d"}));

  // a has already been updated when b switches it off, so the effect is seen from the next frame
  // on.
  b->then = [&] { a->SetEnabled(false); };
  RunFrames(1);
  journal.clear();
  // The pass has gone by a's place, so a misses this frame. In the next one it is back in front of
  // b, not at the end of the list.
  b->then = [&] { a->SetEnabled(true); };  // on again, earlier in the pass: from the next frame
  RunFrames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"update b", "update d"}));
  journal.clear();
  RunFrames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"update a", "update b", "update d"}));
}

// Besides order, this checks that a component switched back on is not started a second time, and
// that one activated for the first time is.
TEST_F(EngineTest, ObjectsSwitchedOffAndOnAgainKeepTheirPlaceAndTheirCalls) {
  struct Ticker : engine::Component {
    int id = 0;
    void OnStart() override { journal.push_back("start " + std::to_string(id)); }
    void OnEnable() override { journal.push_back("enable " + std::to_string(id)); }
    void OnDisable() override { journal.push_back("disable " + std::to_string(id)); }
    void OnUpdate() override { journal.push_back("update " + std::to_string(id)); }
  };
  // A few objects, and as many as make the switched-off ones be dropped from the per-frame list.
  for (int count : {3, 1200}) {
    journal.clear();
    std::vector<GameObject*> objs;
    for (int i = 0; i < count; ++i) {
      objs.push_back(GameObject::Create("t"));
      objs.back()->AddComponent<Ticker>()->id = i;
      objs.back()->AddComponent<engine::Component>();  // no calls of its own
    }
    // Added last and never active until round 2, so its place is behind all the others and its
    // start is still outstanding.
    auto* late = GameObject::Create("late");
    late->SetActive(false);
    late->AddComponent<Ticker>()->id = count;
    RunFrames(1);
    for (auto* o : objs) o->SetActive(false);
    journal.clear();
    RunFrames(2);
    EXPECT_TRUE(journal.empty());  // nothing switched off is updated
    for (int round = 0; round < 3; ++round) {
      // If switching on simply appended to the list, the updates would come out backwards. The
      // expected order is still the one of creation.
      for (int i = count - 1; i >= 0; --i) objs[i]->SetActive(true);  // on in reverse order
      if (round == 2) late->SetActive(true);
      journal.clear();
      RunFrames(1);
      std::vector<std::string> want;
      // The start is expected ahead of the updates, though its component comes last in the pass.
      if (round == 2) want.push_back("start " + std::to_string(count));  // only the new one
      for (int i = 0; i < count; ++i) want.push_back("update " + std::to_string(i));
      if (round == 2) want.push_back("update " + std::to_string(count));
      EXPECT_EQ(journal, want) << count << " objects, round " << round;
      // After the last round the objects stay on, which the off-and-on check of object 1 below
      // needs.
      if (round < 2)
        for (auto* o : objs) o->SetActive(false);
    }
    EXPECT_TRUE(objs[0]->activeSelf());
    journal.clear();
    objs[1]->SetActive(false);
    objs[1]->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"disable 1", "enable 1"}));
    // The next count starts from a world without these objects; the frame after this carries out
    // the destruction.
    for (auto* o : objs) engine::Destroy(o);
    engine::Destroy(late);
    RunFrames(1);
  }
}

TEST_F(EngineTest, ExceptionInAComponentIsLoggedAndTheFrameGoesOn) {
  struct Thrower : engine::Component {
    void OnUpdate() override { throw std::runtime_error("boom"); }
  };
  // Added before the probe, so it throws first in the frame. Three probe updates show that the
  // pass went on, and three log entries show that the thrower was called again each time.
  GameObject::Create("t")->AddComponent<Thrower>();
  auto* p = GameObject::Create("p")->AddComponent<Probe>("p");
  RunFrames(3);
  EXPECT_EQ(p->updates, 3);
  EXPECT_EQ(CountLogged("Exception: boom"), 3);
}

TEST_F(EngineTest, TemplatesAreBuiltPlacedAndStartedBeforeInstantiateReturns) {
  // The builder makes the object tree, and the last argument is the position used when Instantiate
  // is given none.
  auto t = engine::MakeTemplate(
      "car",
      [](GameObject& root) {
        root.tag = "Enemy";
        root.AddComponent<Probe>("root");
        GameObject::Create("wheel", &root.transform())->AddComponent<Probe>("wheel");
      },
      {1, 2, 3});
  auto* a = engine::Instantiate(t);
  EXPECT_EQ(a->transform().position(), engine::Vec3(1, 2, 3));
  // The whole tree is created before any of it is enabled. No start is journalled, as no frame has
  // run.
  EXPECT_EQ(journal, (std::vector<std::string>{"create root", "create wheel", "enable root",
                                               "enable wheel"}));
  // A given position replaces the template's own. A turn of 90 degrees about y brings forward from
  // +z to +x.
  auto* b = engine::Instantiate(t, {5, 0, 0}, engine::QuatFromEuler({0, 90, 0}));
  EXPECT_EQ(b->transform().position(), engine::Vec3(5, 0, 0));
  EXPECT_NEAR(b->transform().forward().x, 1.0f, 1e-5);
  EXPECT_EQ(b->transform().GetChild(0)->gameObject().name, "wheel");
  auto* parent = GameObject::Create("parent");
  parent->transform().localPosition = {10, 0, 0};
  // Under a parent the template's position is taken as local: 10 + 1 gives x = 11.
  auto* c = engine::Instantiate(t, &parent->transform());
  EXPECT_EQ(c->transform().position(), engine::Vec3(11, 2, 3));
  auto* copy = engine::Instantiate(c, {0, 0, 0}, engine::kIdentity);
  EXPECT_EQ(copy->tag, "Enemy");
  EXPECT_EQ(engine::Instantiate(engine::Template{}), nullptr);
  // Four instances, a, b, c and the copy, with a probe on the root and one on the wheel each.
  EXPECT_EQ(engine::FindObjectsOfType<Probe>().size(), 8u);
}

TEST_F(EngineTest, EulerAnglesRoundTrip) {
  // Angles must come back in the range 0 to 360: 350 may not return as -10, nor 270 as -90, though
  // they mean the same turn.
  for (engine::Vec3 e :
       {engine::Vec3{10, 20, 30}, engine::Vec3{0, 270, 0}, engine::Vec3{350, 45, 5}}) {
    engine::Vec3 back = engine::EulerFromQuat(engine::QuatFromEuler(e));
    EXPECT_NEAR(back.x, e.x, 1e-3);
    EXPECT_NEAR(back.y, e.y, 1e-3);
    EXPECT_NEAR(back.z, e.z, 1e-3);
  }
}

TEST_F(EngineTest, ResourcesAndEvents) {
  struct Data : engine::Asset {
    int v = 7;
  };
  engine::Resources::Add("D", std::make_shared<Data>());
  EXPECT_EQ(engine::Resources::Load<Data>("D")->v, 7);
  EXPECT_EQ(engine::Resources::Load<Data>("missing"), nullptr);
  EXPECT_EQ(engine::Resources::Load<engine::Prefab>("D"), nullptr);  // wrong type
  // The load with the wrong type counts too, as the name was found; the one for "missing" belongs
  // to another name.
  EXPECT_EQ(world->ResourceLoads("D"), 2);

  engine::Event<int> ev;
  int sum = 0;
  int token = ev.Subscribe([&](int v) { sum += v; });
  ev.Subscribe([&](int v) { sum += 10 * v; });
  ev.Raise(1);
  ev.Unsubscribe(token);
  ev.Raise(1);
  // The first Raise adds 1 + 10 = 11. After the first listener is gone the second Raise adds 10,
  // giving 21.
  EXPECT_EQ(sum, 21);
}

TEST_F(EngineTest, RandomDrawsStayInRange) {
  bool sawLast = false, sawMaxFloat = false;
  for (int i = 0; i < 20000; ++i) {
    // The whole-number range leaves out its upper bound, so 0 to 3 draws 0, 1 or 2, while the
    // float range may reach its bound.
    int v = engine::Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 2);
    sawLast |= v == 2;
    float f = engine::Random::Range(0.0f, 1.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
    // A draw above 0.999 has a chance of about one in a thousand, so 20000 draws give some twenty
    // of them; missing them all is next to impossible.
    sawMaxFloat |= f > 0.999f;
    engine::Vec2 p = engine::Random::insideUnitCircle();
    ASSERT_LE(glm::dot(p, p), 1.0f);
  }
  EXPECT_TRUE(sawLast);
  EXPECT_TRUE(sawMaxFloat);
  // An empty range gives its lower bound.
  EXPECT_EQ(engine::Random::Range(5, 5), 5);
  // The same seed must give the same next draw, whatever was drawn before.
  engine::Random::InitState(9);
  int a = engine::Random::Range(0, 1000);
  engine::Random::InitState(9);
  EXPECT_EQ(engine::Random::Range(0, 1000), a);
}

}  // namespace
