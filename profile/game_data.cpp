#include "profile/game_data.h"

#include "profile/constants.h"

namespace game {

using engine::PlayerPrefs;

void GameData::OnCreate() {
  // A duplicate stays in the scene but never becomes the instance.
  if (!Instance) Instance = this;
}

void GameData::OnStart() {
  engine::DontDestroyOnLoad(&gameObject());
}

int GameData::GetDefultGun() const {
  return PlayerPrefs::GetInt("gunDefult", 0);
}
void GameData::SetDefultGun(int gun) {
  PlayerPrefs::SetInt("gunDefult", gun);
}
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

void GameData::DeleteData() {
  PlayerPrefs::DeleteKey("coins");
  PlayerPrefs::DeleteKey("Guns");
  PlayerPrefs::DeleteKey("PurchasedItem");
  PlayerPrefs::DeleteKey("Ammo");
}

std::shared_ptr<GameDataTolvek> GameDataTolvek::Instance() {
  if (!instance) instance = engine::Resources::Load<GameDataTolvek>("GameData");
  return instance;
}

void M_GameData::OnCreate() {
  if (!instance) {
    instance = this;
  } else {
    engine::Destroy(&gameObject());
  }
  engine::DontDestroyOnLoad(&gameObject());
}

}  // namespace game
