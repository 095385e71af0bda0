#pragma once
// Scene 9: the rankings the network service delivered, one family per scene: battle points
// (page 0, four lists), guilds (page 1, two lists) and times (page 2, two lists), then the news.
// Within a page the family's "out" board (the title card, then the switch between lists) and its
// "change_in" board (the scrolling list) alternate, skipping the lists the service did not
// deliver; a page without any list is left at once. After a game, page 3 shows the national time
// top five for 300 frames and leads to the title (or the maker logo without credit).
#include <cstdint>

#include "graphics/2d/SpritePackage.h"
#include "io/FileRef.h"
#include "menu/TitleEffectPlayer.h"
#include "menu/ranking/NetRankingBoards.h"
#include "scene/Scene.h"
#include "scene/SceneFailure.h"

class ProfileTexture;
class TextTexture;

enum NesysRankingNext : int32_t {
  kNetNextNone = -1,
  kNetNextNetPage = 0,
  kNetNextNews = 1,
  kNetNextTitle = 2,
  kNetNextLogo = 3,
};

class NesysRankingEvent : public Scene {
 public:
  static constexpr int32_t kTitleCardFrames = 110;
  static constexpr int32_t kListFrames = 1200;
  static constexpr int32_t kSwitchFrames = 50;
  static constexpr int32_t kTopFiveFrames = 300;
  static constexpr int32_t kPageTopFive = 3;

  explicit NesysRankingEvent(const SceneFactoryRecord& record);
  ~NesysRankingEvent() override;

  const char* GetName() const override { return "NesysRankingEvent"; }
  void Load() override;
  int32_t IsReady() override;
  void Start() override;
  void Stop() override { StopTasks(); }
  void Unload() override;

  int32_t GetPage() const { return page_; }
  int32_t GetNext() const { return next_; }
  NetRankingBoard* GetBoard() const { return current_; }
  NetRankingBoard* GetOutBoard() const;
  NetRankingBoard* GetChangeInBoard() const;
  // Whether the family's list k (board order) was delivered.
  int32_t IsListPresent(int32_t k) const;
  int32_t GetCountdown() const;
  TitleEffectPlayer& GetTitleEffects() { return titles_; }
  TextureList* const* GetEntryTextures() const { return views_; }

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  void Update(SceneTaskData& data);
  int32_t Family() const;
  int32_t FamilyListCount() const;
  void CopyLists();
  void CopyList(int32_t k, int32_t listId);
  int32_t MakeRow(int32_t k, int32_t j);
  int32_t MakeTextures();
  void BindBoards();
  int32_t FirstPresent() const;
  int32_t NextPresent(int32_t k) const;
  void ReleaseTextures();
  void EndPage();

  int32_t page_;
  int32_t next_ = kNetNextNone;
  FileRef file_;
  SceneFailureWatch failure_;
  SpritePackage package_;
  int32_t packageBound_ = 0;
  BpChangeInRankingBoard bpChangeIn_;
  BpOutRankingBoard bpOut_;
  GldChangeInRankingBoard gldChangeIn_;
  GldOutRankingBoard gldOut_;
  NtrChangeInRankingBoard ntrChangeIn_;
  NtrOutRankingBoard ntrOut_;
  NetRankingBoard* current_ = nullptr;
  int32_t present_[kNetMaxLists] = {};
  // The scene's own copies of the family's lists (at most 30 records each).
  NesysRankingRecordA recordsA_[2][kNetRankingEntries] = {};
  NesysRankingRecordB recordsB_[2][kNetRankingEntries] = {};
  NesysRankingRecordC recordsC_[2][kNetRankingEntries] = {};
  NesysRankingRecordD recordsD_[kNetRankingEntries] = {};
  NesysRankingRecordE recordsE_[kNetRankingEntries] = {};
  NetRankingListView lists_[kNetMaxLists] = {};
  // Entry textures: texts by list, entry and slot; guild flags by list and entry.
  TextTexture* texts_[kNetMaxLists][kNetRankingEntries][kNetTextureSlots] = {};
  ProfileTexture* flags_[kNetMaxLists][kNetRankingEntries] = {};
  TextureList* views_[kNetMaxLists * kNetRankingEntries * kNetTextureSlots] = {};
  int32_t madeList_ = 0;
  int32_t madeEntry_ = 0;
  int32_t texturesDone_ = 0;
  TitleEffectPlayer titles_;
};
