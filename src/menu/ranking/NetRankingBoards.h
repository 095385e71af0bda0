#pragma once
// The rankings of the network service as boards, in three families: players by battle points
// (BP: national total, national monthly, area total, area monthly), guilds (GLD: total, monthly)
// and network times (NTR: national, area). A page is one of the family's lists; its code has bit
// 4 for an area list and bit 2 for a monthly list. Each family has an "out" board (the title card
// before the first page, and between two pages the top five of the page being left as a fixed
// list while the captions change to the next page) and a "change_in" board (the page's 30
// entries scrolling in from rank 30 to rest on ranks 1 to 5). Player rows carry the players'
// title effects through the host's title-effect player.
#include <cstdint>

#include "menu/ranking/RankingBoard.h"
#include "net/nesys/NesysRankingState.h"

class TitleEffectPlayer;

enum NetRankingFamily : int32_t {
  kNetFamilyBp = 0,
  kNetFamilyGld = 1,
  kNetFamilyNtr = 2,
};

constexpr int32_t kNetMaxLists = 4;
constexpr int32_t kNetOutHoldFrames = 60;

// One delivered list as the boards read it: its records (of the kind) and their number.
struct NetRankingListView {
  RankingRecordKind kind = RankingRecordKind::kA;
  const void* records = nullptr;
  int32_t count = 0;
};

// The values of a record the boards show, bounded to what the artwork can show: negative numbers
// read as 0, a missing previous rank as -1.
struct NetEntryFields {
  int32_t character;
  uint32_t value;  // points, or the time in hundredths of a second
  uint32_t count;
  uint32_t area;
  int32_t titleId;
  int32_t previousRank;
};
// False when the view has no record j.
bool ReadNetEntry(const NetRankingListView& list, int32_t j, NetEntryFields* out);

// The lists of a family, its page codes and whether its rows carry title effects.
int32_t NetFamilyListCount(int32_t family);
int32_t NetPageCode(int32_t family, int32_t page);

class NetRankingBoard : public RankingBoard {
 public:
  NetRankingBoard(int32_t family, bool out);

  // The page shown or being switched to; -1 before any.
  virtual int32_t GetPage() const = 0;
  // "out" boards: the switch from page `from` (-1: the title card) to page `to`.
  virtual void SwitchPage(int32_t from, int32_t to) = 0;
  // "change_in" boards: the page scrolled, from its start.
  virtual void SetKind(int32_t kind) = 0;

  void Release() override;
  int32_t GetFamily() const { return family_; }
  bool IsOut() const { return out_ != 0; }
  // The texture of a list's entry slot as the board keeps it (null when not kept).
  TextureList* GetEntryTexture(int32_t list, int32_t entry, int32_t slot) const;

 protected:
  // Binding shared by every network board: 0 when the package, the textures or the lists are
  // null, or (GLD) the player is asked for and missing.
  int32_t BindCommon(const SpritePackage* package, TextureList* const* textures, const NetRankingListView* lists,
                     TitleEffectPlayer* player, const char* const* captions, int32_t captionCount);
  // Fills a row's parts from entry j of a list (the row already shown and its rectangles hidden).
  void FillParts(RankingRow& row, int32_t list, int32_t j);
  // Hides every part of a row but its rank.
  void ClearParts(RankingRow& row);
  // Hides the placeholder rectangles and the title anchor of a row.
  void HideRectangles(RankingRow& row);
  void HideCaption(const char* name);
  // Draws the entry textures of a list into a row.
  void DrawEntry(RenderCore& core, const RankingRow& row, int32_t list, int32_t entry);
  // The title effects over the rows, once per frame (1280 x 720, BP and NTR).
  void DrawAfterRows(RenderCore& core) override;
  bool HasTitleEffects() const { return family_ != kNetFamilyGld && player_ != nullptr; }
  // Corner 0 of a row's title anchor sprite.
  bool AnchorCorner(const RankingRow& row, float* x, float* y) const;

  int32_t family_;
  int32_t out_;
  NetRankingListView lists_[kNetMaxLists] = {};
  TitleEffectPlayer* player_ = nullptr;
  TextureList* textures_[kNetMaxLists][kNetRankingEntries][kNetTextureSlots] = {};
};

class NetOutRankingBoard : public NetRankingBoard {
 public:
  explicit NetOutRankingBoard(int32_t family);

  int32_t GetPage() const override { return to_; }
  int32_t GetFrom() const { return from_; }
  int32_t GetHold() const { return hold_; }
  int32_t IsStatic() const { return static_; }
  void SwitchPage(int32_t from, int32_t to) override;
  void SetKind(int32_t) override {}

 protected:
  void Advance(int32_t step) override;
  int32_t Bind(const SpritePackage* package, TextureList* const* textures, const NetRankingListView* lists,
               TitleEffectPlayer* player);
  int32_t EntryCount() const override { return 5; }
  void FillRow(int32_t, int32_t) override {}
  void DrawRowTextures(RenderCore& core) override;

 private:
  void TitleCardCaptions(int32_t to);
  void SwitchCaptions(int32_t from, int32_t to);
  void FillRows(int32_t list);
  void FillOutRow(int32_t i, int32_t list);

  int32_t from_ = -1;
  int32_t to_ = -1;
  int32_t hold_ = kNetOutHoldFrames;
  int32_t cue_ = 0;
  int32_t static_ = 0;
};

class NetChangeInRankingBoard : public NetRankingBoard {
 public:
  explicit NetChangeInRankingBoard(int32_t family);

  int32_t GetPage() const override { return kind_; }
  int32_t GetRing() const { return ring_; }
  void SwitchPage(int32_t, int32_t) override {}
  void SetKind(int32_t kind) override;

 protected:
  void Advance(int32_t step) override;
  int32_t Bind(const SpritePackage* package, TextureList* const* textures, const NetRankingListView* lists,
               TitleEffectPlayer* player);
  int32_t EntryCount() const override { return kNetRankingEntries; }
  void FillRow(int32_t i, int32_t entry) override;
  void OnRowOutside(int32_t i, int32_t entry, bool refill) override;
  void DrawRowTextures(RenderCore& core) override;

 private:
  void AdvanceRing(int32_t titleId, bool show);
  void PlaceTitleSlots();

  int32_t kind_ = -1;
  int32_t ring_ = 0;
};

// The six boards by their family.
class BpOutRankingBoard : public NetOutRankingBoard {
 public:
  BpOutRankingBoard() : NetOutRankingBoard(kNetFamilyBp) {}
  int32_t BindLayout(const SpritePackage* package, TextureList* const* textures, const NetRankingListView* lists,
                     TitleEffectPlayer* player) {
    return Bind(package, textures, lists, player);
  }
};
class BpChangeInRankingBoard : public NetChangeInRankingBoard {
 public:
  BpChangeInRankingBoard() : NetChangeInRankingBoard(kNetFamilyBp) {}
  int32_t BindLayout(const SpritePackage* package, TextureList* const* textures, const NetRankingListView* lists,
                     TitleEffectPlayer* player) {
    return Bind(package, textures, lists, player);
  }
};
class GldOutRankingBoard : public NetOutRankingBoard {
 public:
  GldOutRankingBoard() : NetOutRankingBoard(kNetFamilyGld) {}
  int32_t BindLayout(const SpritePackage* package, TextureList* const* textures, const NetRankingListView* lists) {
    return Bind(package, textures, lists, nullptr);
  }
};
class GldChangeInRankingBoard : public NetChangeInRankingBoard {
 public:
  GldChangeInRankingBoard() : NetChangeInRankingBoard(kNetFamilyGld) {}
  int32_t BindLayout(const SpritePackage* package, TextureList* const* textures, const NetRankingListView* lists) {
    return Bind(package, textures, lists, nullptr);
  }
};
class NtrOutRankingBoard : public NetOutRankingBoard {
 public:
  NtrOutRankingBoard() : NetOutRankingBoard(kNetFamilyNtr) {}
  int32_t BindLayout(const SpritePackage* package, TextureList* const* textures, const NetRankingListView* lists,
                     TitleEffectPlayer* player) {
    return Bind(package, textures, lists, player);
  }
};
class NtrChangeInRankingBoard : public NetChangeInRankingBoard {
 public:
  NtrChangeInRankingBoard() : NetChangeInRankingBoard(kNetFamilyNtr) {}
  int32_t BindLayout(const SpritePackage* package, TextureList* const* textures, const NetRankingListView* lists,
                     TitleEffectPlayer* player) {
    return Bind(package, textures, lists, player);
  }
};
