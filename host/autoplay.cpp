/*
 * Plays the game from the splash to the quit button as one coroutine, Play, which awaits a routine
 * for each stage in turn. The stages look up buttons, panels and labels by name, press what they
 * need and wait with time limits, while Fight decides afresh each frame how to drive and shoot. A
 * step that runs out of time does not throw: Fail records the reason and sets done_, and the
 * callers test done_ after their awaits to stop early. Observe runs beside the coroutine and adds
 * scenes and ads to the same account that the stages write to.
 */
#include "host/autoplay.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/ads/ad_overlays.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/loading_screen.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "platform/ui_layout.h"

namespace host {

namespace {

using engine::Routine;

// Three won levels unlock the fourth, which makes the unlock achievement available once the
// level selection has been seen again.
constexpr int kLevelsToWin = 3;

int Coins() {
  return engine::PlayerPrefs::GetInt("Coins", 0);
}
// A profile without the key counts as having level 1 open, so the default is 1 and not 0.
int Unlocked() {
  return engine::PlayerPrefs::GetInt("UnlockedLevel", 1);
}
// Unscaled time, so that the limits in WaitFor are not tied to the game's own clock, which Fight
// uses for its limit.
double Now() {
  return engine::World::Get().unscaledTime();
}
// The name alone is not enough: while the loading screen is up the answer is no, so a stage does
// not start pressing buttons behind it.
bool InScene(std::string_view name) {
  return engine::World::Get().ActiveScene().name == name && !engine::LoadingScreen::IsLoading();
}
std::string Str(int v) {
  return std::to_string(v);
}

}  // namespace

Autoplayer::Autoplayer(uint32_t seed) : seed_(seed) {}

// The coroutine works on this object's members, so it is stopped before they are destroyed.
Autoplayer::~Autoplayer() {
  routine_.Stop();
}

// The input is installed before the routine starts because the steps use input_ without checking
// it for null.
void Autoplayer::Start(engine::World& world) {
  input_ = engine::ScriptedInput::Install(world);
  routine_ = world.StartRoutine(Play());
}

void Autoplayer::Note(std::string line) {
  account_.push_back(std::move(line));
}

// Keeps the first reason only. Several steps may be awaited in a row before done_ is tested, so a
// later one can fail as a result of the first. Setting done_ does not end the running coroutine;
// its callers have to look at it.
void Autoplayer::Fail(std::string why) {
  if (failure_.empty()) failure_ = std::move(why);
  done_ = true;
}

void Autoplayer::Observe() {
  const auto& scene = engine::World::Get().ActiveScene().name;
  if (scene != lastScene_) {
    lastScene_ = scene;
    Note("scene " + scene);
  }
  // Built anew on each call and swapped in at the end, so an ad is counted when it appears and not
  // once a frame: one that stays up for 100 frames adds 1, and one that goes away and comes back
  // adds 1 again.
  std::set<std::string> now;
  for (const auto& ad : engine::AdOverlaysOnScreen(engine::World::Get())) {
    std::string key = ad.network + ": " + ad.text;
    if (!adsOnScreen_.count(key)) ++adsShown_[ad.network];
    now.insert(std::move(key));
  }
  adsOnScreen_ = std::move(now);
}

// ---- Reading the screen

engine::Button* Autoplayer::FindButton(std::string_view name) const {
  // Buttons live on the screens, so only what the UI draws is searched, by name before type. Of
  // two with the name, the one made first is taken, as a search of every object would.
  const engine::UiLayout ui(engine::World::Get());
  engine::Button* found = nullptr;
  for (const auto* obj : ui.drawOrder()) {
    // The search goes on after a hit, since draw order need not be creation order: a later find
    // replaces the held one only if its serial is lower. A button that cannot be pressed is never
    // held, so it does not hide a newer one of the same name that can.
    if (obj->name != name || (found && found->gameObject().serial() < obj->serial())) continue;
    for (auto* b : obj->GetComponents<engine::Button>())
      if (b->IsInteractable()) {
        found = b;
        break;
      }
  }
  return found;
}

bool Autoplayer::Shown(std::string_view name) const {
  return engine::World::Get().Find(name) != nullptr;
}

bool Autoplayer::OnScreen(std::string_view name) const {
  const engine::UiLayout ui(engine::World::Get());
  return std::any_of(ui.drawOrder().begin(), ui.drawOrder().end(),
                     [name](const engine::GameObject* o) { return o->name == name; });
}

engine::GameObject* Autoplayer::Kept(engine::Ref<engine::GameObject>& kept,
                                     const std::string& name) const {
  // The kept object is reused only while it is alive, active and still has the name; otherwise the
  // world is searched again and the answer, which may be null, is kept instead. This spares Fight
  // a search by name for each group it already knows.
  if (auto* o = kept.get(); o && o->activeInHierarchy() && o->name == name) return o;
  kept = engine::World::Get().Find(name);
  return kept.get();
}

std::string Autoplayer::LabelText(std::string_view name) const {
  auto* obj = engine::World::Get().Find(name);
  auto* label = obj ? obj->GetComponent<engine::Text>() : nullptr;
  return label ? label->text : "";
}

// ---- Controls

void Autoplayer::SetKey(engine::KeyCode key, bool down) {
  // held_ turns a wanted state into single presses and releases. Steer can therefore ask for the
  // same key every frame, and the input sees one Press at the start of the hold and one Release at
  // its end.
  if (down && !held_.count(key)) {
    input_->Press(key);
    held_.insert(key);
  } else if (!down && held_.count(key)) {
    input_->Release(key);
    held_.erase(key);
  }
}

// Keys are either down or up, so only the sign of each value counts: a throttle of 0.3 holds W
// exactly as 1.0 does, and 0 lets go of both W and S.
void Autoplayer::Steer(float throttle, float steer) {
  SetKey(engine::KeyCode::W, throttle > 0);
  SetKey(engine::KeyCode::S, throttle < 0);
  SetKey(engine::KeyCode::D, steer > 0);
  SetKey(engine::KeyCode::A, steer < 0);
}

void Autoplayer::ReleaseControls() {
  Steer(0, 0);
  if (fireHeld_) input_->ReleaseButton("Fire1");
  fireHeld_ = false;
}

// ---- Steps

Routine Autoplayer::Frames(int n) {
  for (int i = 0; i < n; ++i) co_await engine::NextFrame();
}

// The condition is tested before the clock, so one that already holds costs no frame, and one that
// comes true on the last frame still passes. After a timeout this returns normally, and the caller
// learns of it only through done_.
Routine Autoplayer::WaitFor(std::function<bool()> condition, double seconds, std::string what) {
  const double deadline = Now() + seconds;
  while (!condition()) {
    if (Now() > deadline) {
      Fail("gave up waiting for " + what);
      co_return;
    }
    co_await engine::NextFrame();
  }
}

Routine Autoplayer::Press(std::string button, double seconds) {
  // The condition refers to button, which is a by-value parameter living in this coroutine's
  // frame, so the reference stays good over all the frames waited.
  co_await WaitFor([this, &button] { return FindButton(button) != nullptr; }, seconds,
                   "the button " + button);
  // Must come before the next line, which dereferences the lookup: after a timeout there may be no
  // such button.
  if (done_) co_return;
  engine::PressByPlayer(*FindButton(button));
  // The frame lets the game act on the press, so that callers can read the balance or the next
  // panel right after awaiting this.
  co_await engine::NextFrame();
}

Routine Autoplayer::EnterMission(std::string what) {
  co_await WaitFor([] { return InScene("GamePlay"); }, 30, what + " to load");
  if (done_) co_return;
  co_await WaitFor([this] { return Shown("GamePlayHud"); }, 10, "the mission HUD");
}

// Running out of time is not a failure here: the outcome stays Unfinished and the caller judges
// it. The limit is in game time. The outcome is written through the pointer, so the caller's
// variable has to live until the routine ends.
Routine Autoplayer::Fight(bool fire, double seconds, Outcome* outcome) {
  *outcome = Outcome::Unfinished;
  // Reset so that a fight in which the HUD label is never found does not report the count of the
  // one before.
  kills_ = "0";
  const double deadline = engine::World::Get().time() + seconds;
  std::vector<engine::Ref<engine::GameObject>> groups(8);
  while (true) {
    if (OnScreen("GameWinPanel")) {
      *outcome = Outcome::Won;
      break;
    }
    if (OnScreen("GameOverPanel")) {
      *outcome = Outcome::Lost;
      break;
    }
    if (engine::World::Get().time() > deadline) break;
    // Offers that freeze the game are turned down: this player does not watch ads mid-fight.
    if (auto* b = FindButton("btnNotNowRewarded")) engine::PressByPlayer(*b);
    if (auto* b = FindButton("btnNotNow")) engine::PressByPlayer(*b);

    auto players = engine::World::Get().FindWithTag("Player");
    auto* player = players.empty() ? nullptr : players.front();
    if (!player) {
      // Without a car there is nothing to steer, and keys left down would act on the next one as
      // soon as it appeared.
      ReleaseControls();
      co_await engine::NextFrame();
      continue;
    }
    const engine::Vec3 here = player->transform().position();
    engine::Vec3 fwd = player->transform().forward();
    // Height is dropped here and from aim below, so a target on a slope changes only the heading
    // that is wanted.
    fwd.y = 0;

    engine::GameObject* target = nullptr;
    float best = 1e9f;
    for (auto* e : engine::World::Get().FindWithTag("Enemy")) {
      float d = glm::length(e->transform().position() - here);
      if (d < best) best = d, target = e;
    }
    float throttle = 0, steer = 0;
    engine::Vec3 aim{0.0f};
    if (target) {
      aim = target->transform().position() - here;
      // A fight to lose waits where it is: driving at an enemy that circles it, the two can
      // settle into an orbit in which neither ever has the other ahead.
      throttle = fire && best > 18 ? 1.0f : 0.0f;
    } else {
      // Groups only release cars the player is not looking at: cruise facing away from the
      // nearest group until one comes.
      engine::GameObject* group = nullptr;
      float nearest = 1e9f;
      for (int g = 0; g < 8; ++g)
        if (auto* o = Kept(groups[static_cast<size_t>(g)], "AIGroup " + std::to_string(g))) {
          float d = glm::length(o->transform().position() - here);
          if (d < nearest) nearest = d, group = o;
        }
      // Points from the group to the car, so steering toward it turns the car's back on the group.
      if (group) aim = here - group->transform().position();
      throttle = 0.3f;
    }
    aim.y = 0;
    // Normalizing a vector of no length would give NaN, for instance when aim is still zero
    // because neither an enemy nor a group was found. Steering then stays at 0.
    if (glm::length(aim) > 1e-3f && glm::length(fwd) > 1e-3f) {
      // The sign of the cross product's height tells the side. With fwd (0,0,1) and aim (1,0,0),
      // side is 1 and ahead is 0, so D is held. A target straight behind gives side 0 and ahead
      // -1, which also turns with D instead of driving on.
      float side = glm::cross(glm::normalize(fwd), glm::normalize(aim)).y;
      float ahead = glm::dot(glm::normalize(fwd), glm::normalize(aim));
      // 0.98 is the cosine of about 11.5 degrees: inside that cone the car goes straight, which
      // keeps it from swinging between A and D every frame.
      steer = ahead < 0.98f ? (side >= 0 ? 1.0f : -1.0f) : 0.0f;
    }
    Steer(throttle, steer);

    // Firing starts at 110 units while the throttle is cut at 18, so the car shoots on the way in
    // and goes on shooting and turning once it is close.
    bool wantFire = fire && target && best < 110;
    if (wantFire != fireHeld_) {
      if (wantFire)
        input_->PressButton("Fire1");
      else
        input_->ReleaseButton("Fire1");
      fireHeld_ = wantFire;
    }
    if (auto* kills = engine::World::Get().Find("TotalKillText"))
      if (auto* label = kills->GetComponent<engine::Text>()) kills_ = label->text;
    co_await engine::NextFrame();
  }
  // Both panels and the time limit lead here, so no key or fire button stays down into the menus
  // or the next level.
  ReleaseControls();
}

Routine Autoplayer::Menu() {
  co_await WaitFor([] { return InScene("MainMenu"); }, 30, "the menu after the splash");
  if (done_) co_return;
  // What follows looks once for the panel and the prize instead of waiting for them, as either may
  // rightly be absent; the two frames give the menu time to put them up.
  co_await Frames(2);
  if (Shown("PolicyPanel")) {
    co_await Press("AcceptPolicy");
    Note("consent accepted");
  } else {
    Note("consent not asked: accepted on an earlier run");
  }
  if (done_) co_return;

  if (FindButton("ClaimPrize")) {
    int before = Coins();
    co_await Press("ClaimPrize");
    Note("daily prize claimed: coins " + Str(before) + " -> " + Str(Coins()));
    co_await Press("CloseDailyRewards");
  } else {
    Note("no daily prize due");
  }
}

Routine Autoplayer::Arcade() {
  co_await Press("Play");
  co_await Press("ArcadeMode");
  if (done_) co_return;
  // Browse back to vehicle 0.
  for (int i = 0; i < 10 && !Shown("Model Interceptor"); ++i) co_await Press("Previous");
  co_await Press("Select");
  co_await Press("Level1");
  co_await EnterMission("level 1");
  if (done_) co_return;

  // Win the first levels, then lose the next one on purpose.
  for (int level = 1; level <= kLevelsToWin + 1 && !done_; ++level) {
    const bool winIt = level <= kLevelsToWin;
    // Read before the fight, because the win reward and the unlock change both and the note
    // reports old and new values.
    const int coinsBefore = Coins(), unlockedBefore = Unlocked();
    if (level == 2) {
      // One frame of "Fire2" moves the car on to its second weapon, the rockets.
      input_->PressButton("Fire2");
      co_await engine::NextFrame();
      input_->ReleaseButton("Fire2");
      Note("level 2: second weapon chosen with Fire2");
    }
    Outcome outcome;
    co_await Fight(winIt, 900, &outcome);
    if (done_) co_return;
    if (winIt && outcome != Outcome::Won) {
      Fail("level " + Str(level) + " was not won");
      co_return;
    }
    if (!winIt && outcome != Outcome::Lost) {
      Fail("level " + Str(level) + " did not end in a loss");
      co_return;
    }
    if (winIt) {
      ++won_;
      // The reward is paid a moment after the panel comes up.
      co_await WaitFor([&] { return Coins() != coinsBefore; }, 5, "the win reward");
      Note("level " + Str(level) + " won: kills " + LabelText("TotalKillTextLW") + ", reward " +
           LabelText("TotalRewardGainTextLW") + ", coins " + Str(coinsBefore) + " -> " +
           Str(Coins()) + ", unlocked levels " + Str(unlockedBefore) + " -> " + Str(Unlocked()));
      co_await Press("btnNext");
      // The next level has the same scene name as the one just won, so EnterMission would be
      // satisfied at once by the old one. Seeing the loading screen first proves that the change
      // has begun.
      co_await WaitFor([] { return engine::LoadingScreen::IsLoading(); }, 5, "the next level");
      co_await EnterMission("level " + Str(level + 1));
    } else {
      ++lost_;
      // A win waits for the balance to move, but here no change is expected to wait for, so a
      // fixed 30 frames pass before the balance is read.
      co_await Frames(30);
      Note("level " + Str(level) + " lost on purpose: coins " + Str(coinsBefore) + " -> " +
           Str(Coins()) + ", unlocked levels " + Str(unlockedBefore) + " -> " + Str(Unlocked()));
      co_await Press("btnMainMenu");
    }
  }
}

Routine Autoplayer::BuyAndSurvive() {
  co_await WaitFor([] { return InScene("MainMenu"); }, 30, "the menu after the missions");
  co_await Press("Play");
  co_await Press("ArcadeMode");
  if (done_) co_return;
  // The cheapest vehicle not yet owned, when the balance reaches its price.
  bool bought = false;
  for (int i = 0; i < 9 && !done_ && !bought; ++i) {
    co_await Press("Next");
    if (!Shown("Buy")) continue;
    int price = std::atoi(LabelText("PriceText").c_str());
    int before = Coins();
    // The first price above the balance ends the search; vehicles further along are not looked at.
    if (price > before) break;
    co_await Press("Buy");
    // Counts as bought only if the balance fell by exactly the price and the vehicle can now be
    // selected. With 6200 coins and a price of 5000, the balance must read 1200.
    if (Coins() == before - price && Shown("Select")) {
      bought = true;
      Note("vehicle " + Str(i + 1) + " bought for " + Str(price) + ": coins " + Str(before) +
           " -> " + Str(Coins()));
    }
  }
  if (!bought) Note("no vehicle bought: none affordable");
  // A look at the level selection on the way, then on to survival.
  co_await Press("Select");
  co_await Press("LevelBack");
  co_await Press("VehicleBack");
  co_await Press("SurvivalMode");
  co_await Press("Select");
  co_await EnterMission("the survival mission");
  if (done_) co_return;
  int before = Coins();
  const double started = engine::World::Get().time();
  Outcome outcome;
  co_await Fight(true, 600, &outcome);
  if (done_) co_return;
  // The win panel's own total replaces the count last seen on the HUD.
  if (outcome == Outcome::Won) ++won_, kills_ = LabelText("TotalKillTextLW");
  if (outcome == Outcome::Lost) ++lost_;
  // Surviving the whole 600 seconds is accepted, unlike in Arcade: the mission is paused to bring
  // up a way out, and the btnMainMenu press below serves all three outcomes.
  if (outcome == Outcome::Unfinished) {
    co_await Press("btnPasue");
    co_await Frames(60);
  }
  Note(std::string("survival mission ") +
       (outcome == Outcome::Won    ? "won"
        : outcome == Outcome::Lost ? "lost"
                                   : "left") +
       " after " + Str(static_cast<int>(engine::World::Get().time() - started)) + " s, kills " +
       kills_ + ": coins " + Str(before) + " -> " + Str(Coins()));
  co_await Press("btnMainMenu");
}

Routine Autoplayer::StoreAchievementsAndMore() {
  co_await WaitFor([] { return InScene("MainMenu"); }, 30, "the menu after survival");
  co_await Frames(2);
  co_await Press("OpenStore");
  int before = Coins();
  co_await Press("CoinPack1");
  co_await WaitFor([&] { return Coins() > before; }, 30, "the rewarded video's coins");
  if (done_) co_return;
  Note("store: rewarded video watched, coins " + Str(before) + " -> " + Str(Coins()));
  co_await Press("CloseStore");

  co_await Press("Achievements");
  co_await Frames(2);
  bool claimed = false;
  // Claims one achievement at most, the first of Claim0 to Claim6 that can be pressed. Finding
  // none is noted and is not a failure.
  for (int i = 0; i < 7 && !claimed && !done_; ++i) {
    std::string name = "Claim" + Str(i);
    if (!FindButton(name)) continue;
    int coins = Coins();
    co_await Press(name);
    claimed = true;
    Note("achievement " + Str(i) + " claimed: coins " + Str(coins) + " -> " + Str(Coins()));
  }
  if (!claimed) Note("no achievement to claim");
  co_await Press("AchievementsBack");

  co_await Press("MoreApps");
  co_await Frames(120);
  auto* promo = engine::World::Get().Find("PromoImage");
  auto* icon = promo ? promo->GetComponent<engine::Image>() : nullptr;
  Note(std::string("more-apps page opened: ") +
       (icon && icon->enabled() ? "promoting an app" : "nothing to promote"));
  co_await Press("CloseMoreApps");
}

Routine Autoplayer::Leave() {
  co_await Press("Quit");
  if (done_) co_return;
  // The host stops at the quit request, so the run is over once the button is pressed.
  done_ = true;
  Note("quit from the menu");
  // Looked up directly and not through Press, so a missing confirmation does not turn a finished
  // run into a failed one.
  if (auto* yes = FindButton("QuitYes")) engine::PressByPlayer(*yes);
}

Routine Autoplayer::Play() {
  // Seeded before the first step so that runs with the same seed draw the same numbers.
  engine::Random::InitState(seed_);
  co_await Menu();
  if (!done_) co_await Arcade();
  if (!done_) co_await BuyAndSurvive();
  if (!done_) co_await StoreAchievementsAndMore();
  // A failed run gets no summary; its account ends with what was noted before the failure.
  if (done_) co_return;
  Note("missions won " + Str(won_) + ", lost " + Str(lost_) + "; coins " + Str(Coins()) +
       ", unlocked levels " + Str(Unlocked()));
  std::string ads;
  for (const auto& [network, n] : adsShown_)
    ads += (ads.empty() ? "" : ", ") + network + " " + Str(n);
  Note("ads shown: " + (ads.empty() ? std::string("none") : ads));
  co_await Leave();
}

}  // namespace host
