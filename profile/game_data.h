#pragma once
// Older records kept beside the live profile: typed accessors over a legacy set of keys, the
// shipped web-address asset, and the holder that keeps a reference to it across scene loads.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"

namespace game {

class GameData : public engine::Component {
 public:
  // The first GameData created while no live one existed.
  static inline engine::Ref<GameData> Instance;

  void OnCreate() override;
  void OnStart() override;

  int GetDefultGun() const;
  void SetDefultGun(int gun);
  int GetPlayer() const;
  void SetPlayer(int playerIndex);
  int GetPurchasedPlayer() const;
  void SetPurchasedPlayer(int itemId);
  int GetWatchVideo1() const;
  void SetWatchVideo1(int value);
  int GetWatchVideo2() const;
  void SetWatchVideo2(int value);
  int GetWatchVideo3() const;
  void SetWatchVideo3(int value);
  int GetWatchVideo4() const;
  void SetWatchVideo4(int value);
  int GetFirestTimeRun() const;
  void SetFirstTimeRun(int value);
  int GetToutial() const;
  void SetToutial(int num);
  int GetGraphicLevel() const;
  void SetGraphicLevel(int num);
  float GetVolum() const;
  void SetVolum(float num);
  float GetSenstivty() const;
  void SetSenstivty(float value);
  int GetSelectedGun() const;
  void SetSelectedGun(int num);
  int GetUnlockChapter() const;
  void SetUnlockChapter(int num);
  int GetPlayFirstTime() const;
  void SetPlayFirstTime(int num);

  // Removes "coins", "Guns", "PurchasedItem" and "Ammo"; the live "Coins" balance stays.
  void DeleteData();
};

// Shipped data asset with two web addresses, loaded from the resources under "GameData". The
// addresses are configuration: the record file sets them, and these loopback addresses stand in
// for any it leaves out, so nothing reaches outside this machine unless a deployment says so.
struct GameDataTolvek : engine::Asset {
  std::string moreGamesURL = "http://127.0.0.1/more-games";
  std::string privacyPolicyURL = "http://127.0.0.1/privacy-policy";

  // The record the game ships, read at start.
  static inline const std::filesystem::path kShippedFile = CARCOMBAT_ASSET_DIR "/game_data.json";
  // Reads a record file (a JSON object with the two addresses as texts). None, with one error
  // line, when the file cannot be read or is not such an object; a key of another kind is named
  // in an error line and keeps its default.
  static std::shared_ptr<GameDataTolvek> LoadFile(const std::filesystem::path& file);
  // Registers the record of that file under "GameData", where Instance finds it.
  static void Ship(const std::filesystem::path& file = kShippedFile);

  // Loads the asset on first use and holds it for the rest of the process.
  static std::shared_ptr<GameDataTolvek> Instance();
  // Forgets the held asset (a fresh world in tests, or the host restarting).
  static void ResetInstance() { instance.reset(); }

  static inline std::shared_ptr<GameDataTolvek> instance;
};

class M_GameData : public engine::Component {
 public:
  static inline engine::Ref<M_GameData> instance;
  std::shared_ptr<GameDataTolvek> gameData;

  void OnCreate() override;
};

}  // namespace game
