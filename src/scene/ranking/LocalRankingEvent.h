#pragma once
// Scene 8: one page of the cabinet's own rankings on a local ranking board. In the attract loop
// the four pages (time, score, wins, character usage) follow each other one scene per page and
// hand over to the news; after a game (entry mode, param 4 to 7) the scene opens on the first
// table in which the player placed, highlights the player's row and continues with the network
// time ranking, the wins page, or the title (the maker logo when no credit is left). A start
// with credit leaves for the title at any time.
#include <cstdint>

#include "graphics/2d/SpritePackage.h"
#include "io/FileRef.h"
#include "menu/ranking/LocalRankingBoards.h"
#include "scene/Scene.h"
#include "scene/SceneFailure.h"

class TextTexture;

enum LocalRankingNext : int32_t {
  kLocalNextLocalPage = 0,
  kLocalNextNetRanking = 1,
  kLocalNextNews = 2,
  kLocalNextTitle = 3,
  kLocalNextLogo = 4,
};

class LocalRankingEvent : public Scene {
 public:
  static constexpr int32_t kPageFrames = 1200;
  static constexpr uint32_t kFastButtons = 0x3F0;

  explicit LocalRankingEvent(const SceneFactoryRecord& record);
  ~LocalRankingEvent() override;

  const char* GetName() const override { return "LocalRankingEvent"; }
  void Load() override;
  int32_t IsReady() override;
  void Start() override;
  void Stop() override { StopTasks(); }
  void Unload() override;

  int32_t IsEntryMode() const { return entryMode_; }
  int32_t GetPlace() const { return place_; }
  int32_t GetPage() const { return page_; }
  int32_t GetNext() const { return next_; }
  RankingBoard* GetBoard() const { return current_; }
  int32_t GetCountdown() const;

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  void Update(SceneTaskData& data);
  void RequestSuccessor();
  int32_t MakeNames();
  int32_t MakeName(int32_t entry);
  int32_t BindBoard();

  int32_t param_;
  int32_t entryMode_ = 0;
  int32_t place_ = kLocalPlaceNone;
  int32_t page_ = 0;
  int32_t next_ = kLocalNextLocalPage;
  FileRef file_;
  SceneFailureWatch failure_;
  SpritePackage package_;
  int32_t packageBound_ = 0;
  MtrRankingBoard timeBoard_;
  ScrRankingBoard scoreBoard_;
  WnrRankingBoard winsBoard_;
  CrrRankingBoard usageBoard_;
  RankingBoard* current_ = nullptr;
  TextTexture* names_[kLocalRankingEntries] = {};
  TextureList* nameLists_[kLocalRankingEntries] = {};
  int32_t namesMade_ = 0;
};
