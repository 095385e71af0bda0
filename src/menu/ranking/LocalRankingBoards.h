#pragma once
// The cabinet's own rankings as boards: trial times, high scores, most wins and character usage.
// Each lists its table (20 entries, usage at most 19) as a scrolling list of six rows after an
// intro of 120 frames (rows hidden, the captions' animation held for the first 60, an announcer
// call at 60). The time, score and wins boards can show the player's own result: a highlight bar
// that follows the player's row and a panel with the player's rank, character, name and value.
#include <cstdint>

#include "menu/ranking/RankingBoard.h"

class TextTexture;

constexpr int32_t kLocalIntroFrames = 120;
constexpr int32_t kLocalPlaceNone = -1;
constexpr int32_t kLocalPlaceUnranked = -2;

enum LocalRankingKind : int32_t {
  kLocalRankingTime = 0,
  kLocalRankingScore = 1,
  kLocalRankingWins = 2,
  kLocalRankingUsage = 3,
};

// The time, score and wins boards.
class LocalRankingBoard : public RankingBoard {
 public:
  explicit LocalRankingBoard(int32_t kind);
  ~LocalRankingBoard() override;

  // 0 without a package; else the board is built and 1. nameTextures: 20 texture lists made by
  // the host (null ones are not drawn), copied; place: -1 none, 0..19 the player's entry, -2
  // (time board) the player's result without a rank.
  int32_t BindLayout(const SpritePackage* package, TextureList* const* nameTextures, int32_t place);
  void Release() override;

  int32_t GetKind() const { return kind_; }
  int32_t GetPlace() const { return place_; }
  int32_t GetIntroFrames() const { return intro_; }
  LayoutNode* GetPlayerTag() const { return tag_; }
  LayoutNode* GetPlayerBar() const { return GetCaption("rnk_tag_player"); }
  const RankingRow& GetTagParts() const { return tagParts_; }
  const TextTexture* GetPlayerNameTexture() const { return playerName_; }

 protected:
  void Advance(int32_t step) override;
  int32_t EntryCount() const override { return kLocalRankingEntries; }
  void FillRow(int32_t i, int32_t entry) override;
  void OnRowPlaced(int32_t i, int32_t entry, float y) override;
  void DrawRowTextures(RenderCore& core) override;
  void DrawAfterCaptions(RenderCore& core) override;

 private:
  void BuildPlayerTag();
  void FillPlayerTag();
  void SetValue(const DigitStripBinder& strip, int32_t entry) const;
  void MakePlayerName();

  int32_t kind_;
  int32_t intro_ = kLocalIntroFrames;
  int32_t place_ = kLocalPlaceNone;
  TextureList* names_[kLocalRankingEntries] = {};
  LayoutNode* tag_ = nullptr;
  RankingRow tagParts_;
  TextTexture* playerName_ = nullptr;
};

class MtrRankingBoard : public LocalRankingBoard {
 public:
  MtrRankingBoard() : LocalRankingBoard(kLocalRankingTime) {}
};
class ScrRankingBoard : public LocalRankingBoard {
 public:
  ScrRankingBoard() : LocalRankingBoard(kLocalRankingScore) {}
};
class WnrRankingBoard : public LocalRankingBoard {
 public:
  WnrRankingBoard() : LocalRankingBoard(kLocalRankingWins) {}
};

// One line of the usage board.
struct UsageLine {
  int32_t character;
  float percent;     // share of all plays
  float barPercent;  // against the most played entry
};

// The character usage board, rebuilt from the bookkeeping each time it is bound.
class CrrRankingBoard : public RankingBoard {
 public:
  static constexpr int32_t kMaxLines = 19;

  CrrRankingBoard();

  int32_t BindLayout(const SpritePackage* package);
  void Render(RenderCore& core) override;

  int32_t GetIntroFrames() const { return intro_; }
  int32_t GetLineCount() const { return lineCount_; }
  const UsageLine& GetLine(int32_t i) const { return lines_[i]; }

 protected:
  void Advance(int32_t step) override;
  int32_t EntryCount() const override { return lineCount_; }
  void FillRow(int32_t i, int32_t entry) override;

 private:
  void BuildLines();

  int32_t intro_ = kLocalIntroFrames;
  UsageLine lines_[kMaxLines] = {};
  int32_t lineCount_ = 0;
};

// The intro step shared by the local boards: rows hidden, the cue at 60, the list held before.
void RunLocalIntro(SpriteList* list, RankingRow* rows, int32_t rowCount, int32_t* intro, int32_t step);
