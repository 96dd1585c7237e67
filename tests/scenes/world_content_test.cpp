#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "actors/break_window.h"
#include "mission/prefabs_container.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/ui.h"
#include "platform/ui_layout.h"
#include "platform/vehicle_kit.h"
#include "platform/weapon_kit.h"
#include "platform/wheel_spin.h"
#include "platform/wheels.h"
#include "profile/constants.h"
#include "scenes/content.h"
#include "scenes/gameplay_scene.h"
#include "scenes/looks.h"
#include "scenes/vehicle_models.h"
#include "scenes_fixture.h"
#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::MeshRenderer;
using game::scenes::looks::Picture;
using game::scenes::looks::Texture;

// What the window draws under an object: enabled renderers with a mesh, active in the scene.
std::vector<MeshRenderer*> Drawn(const GameObject& root) {
  std::vector<MeshRenderer*> out;
  for (auto* r : root.GetComponentsInChildren<MeshRenderer>())
    if (r->enabled() && r->meshData) out.push_back(r);
  return out;
}

// Objects of that name under root, active or not.
std::vector<GameObject*> Named(GameObject& root, const std::string& name) {
  std::vector<GameObject*> out;
  std::vector<engine::Transform*> todo{&root.transform()};
  while (!todo.empty()) {
    auto* t = todo.back();
    todo.pop_back();
    if (t->gameObject().name == name) out.push_back(&t->gameObject());
    for (auto* c : t->children()) todo.push_back(c);
  }
  return out;
}

bool Contains(const engine::Bounds& outer, engine::Vec3 p, float slack = 0.05f) {
  return p.x >= outer.min.x - slack && p.x <= outer.max.x + slack && p.y >= outer.min.y - slack &&
         p.y <= outer.max.y + slack && p.z >= outer.min.z - slack && p.z <= outer.max.z + slack;
}

class WorldContentTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    content = game::scenes::MakeGamePlayContent();
  }
  std::shared_ptr<game::PrefabsContainer> content;
};

// Every level and mode is a walled city: a ground, textured roads, walls and buildings that stop
// a car where they are drawn, under a sun that casts shadows and a sky; nothing is left with a
// renderer that draws nothing. The themes take turns, so levels do not all look alike.
TEST_F(WorldContentTest, EveryLevelAndModeIsAWalledCityUnderASun) {
  std::vector<engine::Template> templates = content->levels;
  templates.insert(templates.end(), {content->survivalMode, content->freeMode, content->coinsMode});
  ASSERT_EQ(templates.size(), 27u);
  std::set<std::tuple<float, float, float>> skies;
  for (const auto& t : templates) {
    SCOPED_TRACE(t->name);
    auto* level = engine::Instantiate(t);
    ASSERT_NE(level, nullptr);
    for (auto* r : level->GetComponentsInChildren<MeshRenderer>(true))
      EXPECT_TRUE(r->meshData) << r->gameObject().name << " draws nothing";

    auto ground = Named(*level, "Ground");
    ASSERT_EQ(ground.size(), 1u);
    EXPECT_EQ(Drawn(*ground[0]).size(), 1u);
    int roads = 0;
    for (auto* road : Named(*level, "Road"))
      roads += road->GetComponent<MeshRenderer>()->material.texture == Texture(Picture::Road);
    EXPECT_GE(roads, 3);

    // Each wall and building: a solid box whose collider holds every part drawn for it.
    auto walls = Named(*level, "Wall");
    EXPECT_EQ(walls.size(), 4u);
    auto buildings = Named(*level, "Building");
    EXPECT_GE(buildings.size(), 20u);
    int solidBuildings = 0;
    for (auto* solid : walls) buildings.push_back(solid);
    for (auto* b : buildings) {
      auto drawn = Drawn(*b);
      ASSERT_FALSE(drawn.empty()) << b->name;
      auto* box = b->GetComponent<engine::BoxCollider>();
      if (!box) continue;  // the skyline beyond the walls, out of reach
      ++solidBuildings;
      EXPECT_FALSE(box->isTrigger);
      // The main block (the first part) lies inside the collider, corner to corner.
      const auto& block = drawn.front()->transform();
      const auto bounds = box->bounds();
      for (float sx : {-0.5f, 0.5f})
        for (float sz : {-0.5f, 0.5f})
          EXPECT_TRUE(Contains(bounds, block.TransformPoint({sx, 0.5f, sz}))) << b->name;
    }
    EXPECT_GE(solidBuildings, 4);

    auto suns = level->GetComponentsInChildren<engine::DirectionalLight>();
    ASSERT_EQ(suns.size(), 1u);
    EXPECT_TRUE(suns[0]->shadows);
    auto skiesHere = level->GetComponentsInChildren<engine::AmbientLight>();
    ASSERT_EQ(skiesHere.size(), 1u);
    skies.insert({skiesHere[0]->skyColor.r, skiesHere[0]->skyColor.g, skiesHere[0]->skyColor.b});
    engine::Destroy(level);
    RunFrames(1);
  }
  EXPECT_GE(skies.size(), 3u);
}

// Ten vehicles and four enemy kinds, each its own shape and paint: four wheels where the wheel
// colliders touch the road, a gun, and on the players' cars the rocket pod.
TEST_F(WorldContentTest, EveryCarHasFourWheelsAGunAndItsOwnShapeAndPaint) {
  std::set<std::tuple<float, float, float>> paints, shapes;
  auto check = [&](const engine::Template& t, bool player) {
    SCOPED_TRACE(t->name);
    auto* car = engine::Instantiate(t, engine::Vec3{0.0f}, engine::kIdentity);
    ASSERT_NE(car, nullptr);
    auto wheels = car->GetComponentsInChildren<engine::WheelSpin>();
    ASSERT_EQ(wheels.size(), 4u);
    int steering = 0;
    for (auto* w : wheels) {
      steering += w->steers;
      EXPECT_EQ(Drawn(w->gameObject()).size(), 2u);  // tyre and hub
      if (player) {
        // The drawn wheel sits on its collider, and its bottom is where the road is.
        auto* collider = w->gameObject().GetComponentInParent<engine::WheelCollider>();
        ASSERT_NE(collider, nullptr);
        EXPECT_NEAR(glm::length(w->transform().position() - collider->worldCenter()), 0, 1e-4f);
        EXPECT_NEAR(collider->worldCenter().y - collider->radius, game::scenes::looks::kGroundY,
                    1e-4f);
      }
    }
    EXPECT_EQ(steering, 2);
    auto* gun = car->transform().Find("Gun");
    ASSERT_NE(gun, nullptr);
    EXPECT_FALSE(Drawn(gun->gameObject()).empty());
    if (player) {
      auto* pod = car->transform().Find("Rockets");
      ASSERT_NE(pod, nullptr);
      EXPECT_FALSE(Drawn(pod->gameObject()).empty());
    }
    // Told apart from the players' cars at a glance: spikes, and lamps that glare red.
    EXPECT_EQ(Named(*car, "Spike").empty(), player);
    const auto& lamp =
        car->transform().Find("Model")->Find("Headlamp")->gameObject().GetComponent<MeshRenderer>();
    const auto glow = lamp->material.emissive;
    EXPECT_EQ(glow.g < 0.3f * glow.r, !player);
    auto* body = car->transform().Find("Model")->Find("Body");
    ASSERT_NE(body, nullptr);
    const auto& paint = body->gameObject().GetComponent<MeshRenderer>()->material.baseColor;
    paints.insert({paint.r, paint.g, paint.b});
    shapes.insert(
        {body->localScale.value().x, body->localScale.value().y, body->localScale.value().z});
    engine::Destroy(car);
    RunFrames(1);
  };
  for (const auto& t : content->playerPrefabs) check(t, true);
  for (const auto& t : content->enemiesPrefabs) check(t, false);
  EXPECT_EQ(paints.size(), 14u);
  EXPECT_EQ(shapes.size(), 14u);
}

// The wheels turn as the car drives: they roll forward and back with it, and the front pair
// swings with the steering while the rear pair stays straight. They ride the suspension: on the
// road at rest and in a turn, hanging at full travel when the car is in the air.
TEST_F(WorldContentTest, WheelsRollWithTheCarSteerAndRideTheSuspension) {
  auto input = engine::ScriptedInput::Install(*world);
  auto* road = GameObject::Create("Road");
  road->transform().localPosition = {0, -1.4f, 0};
  road->AddComponent<engine::BoxCollider>()->size = {400, 1, 400};
  auto* car = engine::Instantiate(content->playerPrefabs[0], engine::Vec3{0.0f}, engine::kIdentity);
  auto wheels = car->GetComponentsInChildren<engine::WheelSpin>();
  ASSERT_EQ(wheels.size(), 4u);
  // Each drawn wheel is where its collider's suspension puts it, its bottom on the road top.
  auto onRoad = [&](float slack) {
    for (auto* w : wheels) {
      auto* collider = w->gameObject().GetComponentInParent<engine::WheelCollider>();
      EXPECT_TRUE(collider->isGrounded());
      EXPECT_NEAR(glm::length(w->transform().position() - collider->suspendedCenter()), 0, 1e-4f);
      EXPECT_NEAR(w->transform().position().y - w->radius, -0.9f, slack);
    }
  };
  // Dropped from above the road it settles onto it.
  car->transform().SetPosition({0, 0.5f, 0});
  RunGameSeconds(1.5);
  onRoad(0.01f);

  input->Press(engine::KeyCode::W);
  input->Press(engine::KeyCode::D);
  RunGameSeconds(0.5);
  for (auto* w : wheels) {
    EXPECT_NE(w->spinDegrees(), 0.0f);
    EXPECT_NEAR(w->steerDegrees(), w->steers ? w->maxSteerAngle : 0.0f, 1e-3f);
  }
  onRoad(0.05f);  // the car leans in the turn; its wheels stay down
  // The drawn pivot carries the turn.
  EXPECT_GT(engine::Angle(wheels[0]->transform().localRotation, engine::kIdentity), 1.0f);

  input->Release(engine::KeyCode::D);
  RunGameSeconds(0.5);
  EXPECT_NEAR(wheels[0]->steerDegrees(), 0.0f, 1e-3f);
  // Rolling matches the road covered: a turn per 2 pi radius.
  auto* body = car->GetComponent<engine::Rigidbody>();
  float before = wheels[2]->spinDegrees();
  RunFrames(1);
  const float speed = glm::dot(body->velocity(), car->transform().forward());
  ASSERT_GT(speed, 1.0f);
  float turned = wheels[2]->spinDegrees() - before;
  if (turned < -180) turned += 360;
  EXPECT_NEAR(turned, glm::degrees(speed * kStep / wheels[2]->radius), 0.5f);

  input->Release(engine::KeyCode::W);
  input->Press(engine::KeyCode::S);
  RunGameSeconds(4);
  before = wheels[2]->spinDegrees();
  RunFrames(1);
  turned = wheels[2]->spinDegrees() - before;
  if (turned > 180) turned -= 360;
  EXPECT_LT(turned, 0.0f);  // backing up rolls them backwards

  // In the air every wheel hangs lower under the car than on the road, all by the same travel.
  std::vector<float> onGround;
  for (auto* w : wheels) onGround.push_back(w->transform().localPosition.value().y);
  car->transform().SetPosition(car->transform().position() + engine::Vec3(0, 30, 0));
  RunFrames(3);
  const float droop = onGround[0] - wheels[0]->transform().localPosition.value().y;
  EXPECT_GT(droop, 0.02f);
  for (size_t i = 0; i < wheels.size(); ++i) {
    auto* collider = wheels[i]->gameObject().GetComponentInParent<engine::WheelCollider>();
    EXPECT_FALSE(collider->isGrounded());
    EXPECT_NEAR(onGround[i] - wheels[i]->transform().localPosition.value().y, droop, 0.01f);
    EXPECT_NEAR(glm::length(wheels[i]->transform().position() - collider->suspendedCenter()), 0,
                1e-4f);
  }
}

// A car through a shop window swaps the pane for the broken one; the frame round it is solid
// and stays when the broken window is cleared away.
TEST_F(WorldContentTest, ABrokenWindowSwapsItsPaneForShardsAndTheFrameStays) {
  auto* level = engine::Instantiate(content->freeMode);
  auto windows = Named(*level, "Window");
  ASSERT_EQ(windows.size(), 4u);
  auto* window = windows[0];
  auto drawn = Drawn(*window);
  ASSERT_EQ(drawn.size(), 1u);  // the pane alone
  EXPECT_EQ(drawn[0], window->GetComponent<MeshRenderer>());
  auto fronts = Named(*level, "Shop Front");
  ASSERT_EQ(fronts.size(), 4u);
  EXPECT_EQ(fronts[0]->GetComponentsInChildren<engine::BoxCollider>().size(), 2u);  // posts

  auto* car = GameObject::Create("Car");
  car->tag = game::Constants::playerTag;
  car->AddComponent<engine::Rigidbody>();
  car->AddComponent<engine::BoxCollider>()->size = {2, 1.5f, 4};
  car->transform().SetPosition(window->transform().position());
  RunFrames(3);
  EXPECT_TRUE(Drawn(*window).size() >= 5u);
  for (auto* r : Drawn(*window)) {
    EXPECT_NE(r, drawn[0]);
    EXPECT_EQ(r->gameObject().transform().parent()->gameObject().name, "Shards");
  }
  RunGameSeconds(game::BreakWindow::kRemoveAfter + 0.5);
  EXPECT_TRUE(Named(*level, "Window").size() == 3u);
  EXPECT_EQ(Named(*level, "Shop Front").size(), 4u);
}

// Pickups and items are told apart at a glance: each kind has its own picture or shape, and
// money's coins stand on edge so their spin shows.
TEST_F(WorldContentTest, PickupsAndItemsLookLikeWhatTheyAre) {
  auto* level = engine::Instantiate(content->freeMode);
  struct Case {
    const char* mesh;
    engine::PrimitiveShape shape;
    engine::TextureRef texture;
  };
  using engine::PrimitiveShape;
  const Case cases[] = {
      {"Health PickUp Trigger Mesh", PrimitiveShape::Box, Texture(Picture::HealthBox)},
      {"Oil PickUp Trigger Mesh", PrimitiveShape::Cylinder, Texture(Picture::OilBarrel)},
      {"Companion PickUp Trigger Mesh", PrimitiveShape::Sphere, nullptr},
      {"Money Pack Mesh", PrimitiveShape::Box, Texture(Picture::MoneyBills)},
      {"Money Briefcase Mesh", PrimitiveShape::Box, nullptr},
      {"Video Offer Mesh", PrimitiveShape::Box, Texture(Picture::PlayScreen)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mesh);
    auto found = Named(*level, c.mesh);
    ASSERT_FALSE(found.empty());
    auto* r = found[0]->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->meshData, engine::PrimitiveMesh(c.shape));
    EXPECT_EQ(r->material.texture, c.texture);
  }
  auto* briefcase = Named(*level, "Money Briefcase")[0];
  EXPECT_FALSE(Named(*briefcase, "Handle").empty());
  for (auto* coin : Named(*level, "Coin")) {
    auto mesh = coin->GetComponent<MeshRenderer>()->meshData;
    ASSERT_TRUE(mesh);
    const auto extent = mesh->boundsMax - mesh->boundsMin;
    EXPECT_GT(extent.y, 5 * extent.z);  // upright, thin along its axis
  }
}

// Hits throw sparks from the car that was hit; the NOS flame burns while NOS is held.
TEST_F(WorldContentTest, HitsThrowSparksAndNosLightsTheFlame) {
  auto input = engine::ScriptedInput::Install(*world);
  auto* car = engine::Instantiate(content->playerPrefabs[4], engine::Vec3{0.0f}, engine::kIdentity);
  auto* sparks =
      car->transform().Find("Hit Sparks")->gameObject().GetComponent<engine::ParticleSystem>();
  auto* flame =
      car->transform().Find("NOS Flame")->gameObject().GetComponent<engine::ParticleSystem>();
  RunFrames(2);
  EXPECT_EQ(sparks->playCount(), 0);
  car->GetComponent<engine::Damage>()->ApplyDamage(5);
  RunFrames(1);
  EXPECT_EQ(sparks->playCount(), 1);
  EXPECT_GT(sparks->look.burst, 0);

  EXPECT_FALSE(flame->isPlaying());
  input->Press(engine::KeyCode::LeftShift);
  RunFrames(2);
  EXPECT_TRUE(flame->isPlaying());
  EXPECT_GT(flame->look.rate, 0.0f);
  input->Release(engine::KeyCode::LeftShift);
  RunFrames(2);
  EXPECT_FALSE(flame->isPlaying());
}

class ShowroomTest : public testsupport::ScenesTest {};

// Behind the vehicle screen the chosen car stands in 3D before the showroom camera, which
// circles it on its own and follows a drag.
TEST_F(ShowroomTest, TheSelectedVehicleStandsBeforeTheCameraThatCirclesIt) {
  world->LoadSceneNow(game::Constants::mainMenuName);
  RunFrames(1);
  auto* cam = world->Find("ShowroomCamera")->GetComponent<engine::Camera>();
  ASSERT_NE(cam, nullptr);
  auto inView = [&](const char* name) {
    auto* model = world->Find(name);
    if (!model || Drawn(*model).size() < 10) return false;
    auto p = cam->WorldToScreenPoint(model->transform().position());
    return p.z > 0 && p.x > 0 && p.x < cam->pixelWidth && p.y > 0 && p.y < cam->pixelHeight;
  };
  EXPECT_TRUE(inView("Model Interceptor"));
  ASSERT_TRUE(Press("Play"));
  ASSERT_TRUE(Press("ArcadeMode"));
  ASSERT_TRUE(Press("Next"));
  RunFrames(1);
  EXPECT_FALSE(Shown("Model Interceptor"));
  EXPECT_TRUE(inView("Model Brawler"));

  // The camera swings round the car: the car's far side comes into view.
  auto* rig = world->Find("ShowroomRig");
  const auto start = rig->transform().rotation();
  RunSeconds(2);
  EXPECT_GT(engine::Angle(rig->transform().rotation(), start), 10.0f);
  EXPECT_TRUE(inView("Model Brawler"));
}

// Every car, seen from every side as the camera circles it, stays clear of what the vehicle
// screen shows round it.
TEST_F(ShowroomTest, EveryCarTurnsClearOfTheVehicleScreensWords) {
  world->LoadSceneNow(game::Constants::mainMenuName);
  RunFrames(1);
  ASSERT_TRUE(Press("Play"));
  ASSERT_TRUE(Press("ArcadeMode"));
  const engine::UiLayout ui(*world, {1280, 720});
  auto* screen = world->Find("VehicleSelectionPanel");
  ASSERT_NE(screen, nullptr);
  std::vector<std::pair<std::string, engine::UiRect>> words;
  for (const char* name : {"VehicleNames", "Stats", "Next", "Previous", "Select", "Caption", "Buy",
                           "Price", "VehicleBack", "VehicleStore", "CoinBalance"})
    for (auto* obj : Named(*screen, name))
      if (obj->transform().parent() == &screen->transform() ||
          obj->transform().parent()->gameObject().name == "Select" ||
          obj->transform().parent()->gameObject().name == "Buy")
        words.emplace_back(name, ui.RectOf(*obj));
  ASSERT_GE(words.size(), 11u);

  auto* cam = world->Find("ShowroomCamera")->GetComponent<engine::Camera>();
  auto* rig = world->Find("ShowroomRig");
  for (const auto& v : game::content::kVehicles) {
    auto* model = Named(*world->Find("Showroom"), std::string("Model ") + v.name).at(0);
    for (int step = 0; step < 24; ++step) {
      rig->transform().SetRotation(engine::AngleAxis(15.0f * static_cast<float>(step), {0, 1, 0}));
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      for (auto* part : model->GetComponentsInChildren<MeshRenderer>(true)) {
        if (!part->meshData) continue;
        const auto& lo = part->meshData->boundsMin;
        const auto& hi = part->meshData->boundsMax;
        for (int c = 0; c < 8; ++c) {
          const engine::Vec3 local{c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
          const auto p = cam->WorldToScreenPoint(part->transform().TransformPoint(local));
          x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
          y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
      }
      for (const auto& [name, r] : words)
        EXPECT_TRUE(x1 <= r.x || x0 >= r.right() || y1 <= r.y || y0 >= r.top())
            << v.name << " at " << 15 * step << " degrees covers " << name << " (car " << x0 << ".."
            << x1 << " x " << y0 << ".." << y1 << ")";
    }
  }
}

}  // namespace
