/*
 * Reads and writes a set of saved preferences through typed accessors, and loads a small JSON
 * record of web addresses. The accessors keep no copy: a getter asks PlayerPrefs for its key and
 * supplies the default for an unset one, and a setter passes its value on unchecked. The record
 * travels from LoadFile through Ship into the current world's resources, and Instance picks it up
 * from there, so Ship has to run before Instance can find it. Two components each keep a
 * first-come static reference and mark their objects to outlive scene loads.
 */
#include "profile/game_data.h"

#include <fstream>
#include <string>
#include <utility>

#include "platform/json.h"
#include "profile/constants.h"

namespace game {

using engine::PlayerPrefs;

void GameData::OnCreate() {
  // A duplicate stays in the scene but never becomes the instance.
  if (!Instance) Instance = this;
}

void GameData::OnStart() {
  // Not tied to being the instance, so a duplicate that starts is kept across scene loads too.
  engine::DontDestroyOnLoad(&gameObject());
}

int GameData::GetDefultGun() const {
  return PlayerPrefs::GetInt("gunDefult", 0);
}
void GameData::SetDefultGun(int gun) {
  PlayerPrefs::SetInt("gunDefult", gun);
}
// The key is the shared player tag's text, so renaming that tag would also leave the saved choice
// behind.
int GameData::GetPlayer() const {
  return PlayerPrefs::GetInt(Constants::playerTag, 0);
}
void GameData::SetPlayer(int playerIndex) {
  PlayerPrefs::SetInt(Constants::playerTag, playerIndex);
}
int GameData::GetPurchasedPlayer() const {
  return PlayerPrefs::GetInt("purchaseItem", 0);
}
void GameData::SetPurchasedPlayer(int itemId) {
  PlayerPrefs::SetInt("purchaseItem", itemId);
}
int GameData::GetWatchVideo1() const {
  return PlayerPrefs::GetInt("GetWatchVideo1", 0);
}
void GameData::SetWatchVideo1(int value) {
  PlayerPrefs::SetInt("GetWatchVideo1", value);
}
int GameData::GetWatchVideo2() const {
  return PlayerPrefs::GetInt("GetWatchVideo2", 0);
}
void GameData::SetWatchVideo2(int value) {
  PlayerPrefs::SetInt("GetWatchVideo2", value);
}
int GameData::GetWatchVideo3() const {
  return PlayerPrefs::GetInt("GetWatchVideo3", 0);
}
void GameData::SetWatchVideo3(int value) {
  PlayerPrefs::SetInt("GetWatchVideo3", value);
}
int GameData::GetWatchVideo4() const {
  return PlayerPrefs::GetInt("GetWatchVideo4", 0);
}
void GameData::SetWatchVideo4(int value) {
  PlayerPrefs::SetInt("GetWatchVideo4", value);
}
int GameData::GetFirestTimeRun() const {
  return PlayerPrefs::GetInt("isFirstTimeRun", 0);
}
void GameData::SetFirstTimeRun(int value) {
  PlayerPrefs::SetInt("isFirstTimeRun", value);
}
// The spelling inside the quotes is the identity of the saved value: correct it and existing saves
// read as 0.
int GameData::GetToutial() const {
  return PlayerPrefs::GetInt("Toturial", 0);
}
void GameData::SetToutial(int num) {
  PlayerPrefs::SetInt("Toturial", num);
}
int GameData::GetGraphicLevel() const {
  return PlayerPrefs::GetInt("GraphicSetting", 2);
}
void GameData::SetGraphicLevel(int num) {
  PlayerPrefs::SetInt("GraphicSetting", num);
}
float GameData::GetVolum() const {
  return PlayerPrefs::GetFloat("SoundVolume", 1.0f);
}
void GameData::SetVolum(float num) {
  PlayerPrefs::SetFloat("SoundVolume", num);
}
float GameData::GetSenstivty() const {
  return PlayerPrefs::GetFloat("senstivity", 3.0f);
}
void GameData::SetSenstivty(float value) {
  PlayerPrefs::SetFloat("senstivity", value);
}
int GameData::GetSelectedGun() const {
  return PlayerPrefs::GetInt("SelectedGun", 0);
}
void GameData::SetSelectedGun(int num) {
  PlayerPrefs::SetInt("SelectedGun", num);
}
int GameData::GetUnlockChapter() const {
  return PlayerPrefs::GetInt("GetUnlcokChapter", 0);
}
void GameData::SetUnlockChapter(int num) {
  PlayerPrefs::SetInt("GetUnlcokChapter", num);
}
int GameData::GetPlayFirstTime() const {
  return PlayerPrefs::GetInt("GetPlayFirstTime", 0);
}
void GameData::SetPlayFirstTime(int num) {
  PlayerPrefs::SetInt("GetPlayFirstTime", num);
}

// Keys match exactly, and none of these four is used by the accessors above, so what those store
// survives.
void GameData::DeleteData() {
  PlayerPrefs::DeleteKey("coins");
  PlayerPrefs::DeleteKey("Guns");
  PlayerPrefs::DeleteKey("PurchasedItem");
  PlayerPrefs::DeleteKey("Ammo");
}

std::shared_ptr<GameDataTolvek> GameDataTolvek::LoadFile(const std::filesystem::path& file) {
  constexpr std::streamsize kMaxBytes = 64 * 1024;  // two addresses; anything larger is wrong
  auto fail = [&file](const std::string& why) {
    engine::Debug::LogError("GameData: links record " + file.string() + " " + why);
    return std::shared_ptr<GameDataTolvek>();
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot be read");
  // One byte over the limit tells a full file from an oversized one: 65536 bytes pass, while a
  // larger file fills the buffer with 65537 and is refused.
  std::string text(kMaxBytes + 1, '\0');
  in.read(text.data(), kMaxBytes + 1);
  // A file shorter than the buffer ends the read with eof and fail set, which is the normal case,
  // so only bad counts as an error.
  if (in.bad()) return fail("cannot be read");
  if (in.gcount() > kMaxBytes) return fail("is larger than 64 KiB");
  text.resize(static_cast<size_t>(in.gcount()));
  std::string error;
  auto doc = engine::JsonNode::Parse(text, &error);
  if (!doc) return fail("is not JSON: " + error);
  if (!doc->isObject()) return fail("is not a JSON object");

  auto record = std::make_shared<GameDataTolvek>();
  // Pairs each JSON key with the member it fills; a further address needs its own pair here.
  for (auto [key, field] : {std::pair{"moreGamesURL", &GameDataTolvek::moreGamesURL},
                            std::pair{"privacyPolicyURL", &GameDataTolvek::privacyPolicyURL}}) {
    const auto node = (*doc)[key];
    if (!node.exists()) continue;
    // A value of the wrong kind costs only its own field; the loop goes on and the record is still
    // returned.
    if (auto value = node.AsString())
      (*record).*field = *value;
    else
      engine::Debug::LogError("GameData: " + std::string(key) + " in " + file.string() +
                              " is not a text; the default address stays");
  }
  return record;
}

void GameDataTolvek::Ship(const std::filesystem::path& file) {
  // After a failed load nothing is registered, so whatever already stood under that name remains.
  if (auto record = LoadFile(file)) engine::Resources::Add("GameData", std::move(record));
}

std::shared_ptr<GameDataTolvek> GameDataTolvek::Instance() {
  // A failed lookup leaves the pointer null and is tried again on the next call. Once held, a
  // record shipped later goes unseen until ResetInstance.
  if (!instance) instance = engine::Resources::Load<GameDataTolvek>("GameData");
  return instance;
}

void M_GameData::OnCreate() {
  if (!instance) {
    instance = this;
  } else {
    // Unlike a second GameData, a second one here has its whole object destroyed, not just this
    // component.
    engine::Destroy(&gameObject());
  }
  engine::DontDestroyOnLoad(&gameObject());
}

}  // namespace game
