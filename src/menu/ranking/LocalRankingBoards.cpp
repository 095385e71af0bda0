/*
 * Builds the local ranking boards on RankingBoard. LocalRankingBoard shows the time, score or wins
 * table from GameContext, chosen by kind, with a player tag for the player's own place, and
 * CrrRankingBoard shows character usage rates. Both bind through BeginBind, the common captions
 * and the rows from kRowTables, then set bound_ to 1. Advance runs the shared intro countdown
 * until intro_ drops below 1 and then scrolls. FillRow fills a visible row from an entry index,
 * and names are drawn as textures over name parts the layout keeps hidden.
 */
#include "menu/ranking/LocalRankingBoards.h"

#include "core/Result.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/font/FontLibrary.h"
#include "graphics/font/TextTexture.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "menu/ranking/RankingNumbers.h"
#include "scene/GameContext.h"
#include "scene/RankingEntries.h"

namespace {

// The intro counter value at which the ranking cue plays; above it the list runs at speed 0.
constexpr int32_t kCueFrame = 60;
// Names are cut to 10 UTF-16 units.
constexpr int32_t kNameUnits = 10;
// Usage entries with this character are left off the usage board.
constexpr int32_t kCharacterNotListed = 16;

struct LocalBoardNames {
  const char* title;
  const char* header;
  const char* tag;  // the player tag element
};
// Indexed by kind; the usage board has no player tag.
constexpr LocalBoardNames kNames[4] = {
    {"title_TR", "tag_MTRrnk", "psc_MTR_rnktag"},
    {"title_SCR", "tag_SCRrnk", "pcr_SCR_rnktag"},
    {"title_WNR", "tag_WNRrnk", "psc_WNR_rnktag"},
    {"title_CRR", "tag_CRRrnk", nullptr},
};

// One row table per kind, in the same order as kNames.
constexpr RankingRowTable kRowTables[4] = {
    {"MTR_rnktag", {4, 2}, {5, 3}, {3, 1}, {6, 4}, 6, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart,
     {7, 5}, kNoPart, kNoPart, kNoPart, kNoPart},
    {"SCR_rnktag", {4, 2}, {5, 3}, {3, 1}, {7, 5}, 8, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart,
     {10, 8}, kNoPart, kNoPart, kNoPart, kNoPart},
    {"WNR_rnktag", {4, 2}, {5, 3}, {3, 1}, {6, 4}, 3, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart,
     {8, 6}, kNoPart, kNoPart, kNoPart, kNoPart},
    {"CRR_rnktag", {4, 2}, {5, 3}, {3, 1}, {6, 4}, 5, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart,
     kNoPart, kNoPart, kNoPart, {8, 6}, {11, -1}},
};

// The player tag's parts: the same child indices in both layouts.
struct TagParts {
  int8_t value;
  int32_t valueNodes;
  int8_t name;
};
// Indexed by kind for the three boards with a tag; valueNodes sizes the value's digit strip.
constexpr TagParts kTagParts[3] = {{3, 6, 4}, {4, 8, 7}, {3, 3, 5}};

// Any kind other than time or score reads the wins table.
LocalRankingTable& TableOf(int32_t kind) {
  GameContext& context = GameContext::Instance();
  if (kind == kLocalRankingTime) return context.timeTable;
  if (kind == kLocalRankingScore) return context.scoreTable;
  return context.winsTable;
}

// localSide 1 gives 1; any other value gives 0.
int32_t LocalSideIndex() { return GameContext::Instance().localSide == 1 ? 1 : 0; }

// The captions every local board starts with, in their registration order.
void AddCommonCaptions(RankingBoard& board, int32_t kind) {
  board.AddCaption("terop", kRankingMaskCaptions);
  board.AddCaption("title_tag", kRankingMaskCaptions);
  board.AddCaption(kNames[kind].title, kRankingMaskCaptions);
  board.AddCaption(kNames[kind].header, kRankingMaskCaptions);
  board.AddCaption("tag", kRankingMaskCaptions);
  // The cabinet's own caption exists in the home region's artwork only.
  if (GameContext::Instance().region == 0) board.AddCaption("range_change_in_machine", kRankingMaskCaptions);
}

// A null or empty name uses the fallback. At most 10 units are copied into an 11-unit zeroed
// buffer, so a 14-unit name keeps its first 10 and the text stays terminated. The size is 23 in
// the 640 screen mode and 28 otherwise, and a font failure gives null.
TextTexture* RenderName(const char16_t* name, const char16_t* fallback) {
  FontLibrary* fonts = FontLibrary::Instance();
  if (fonts == nullptr) return nullptr;
  char16_t text[kNameUnits + 1] = {};
  const char16_t* source = name != nullptr && name[0] != 0 ? name : fallback;
  for (int32_t i = 0; i < kNameUnits && source[i] != 0; ++i) text[i] = source[i];
  const bool narrow = GameContext::Instance().screenMode == kScreenMode640;
  fonts->SetStyle(FontStyle{narrow ? 23 : 28, 0, 0});
  TextTexture* texture = nullptr;
  if (fonts->RenderText(text, &texture) != kOk) return nullptr;
  return texture;
}

}  // namespace

// Keeps every row hidden during the intro. The cue plays only on a frame where *intro equals 60
// exactly, so a step of 2 from 61 passes over it. The list holds at speed 0 while *intro is above
// 60 and then runs at step.
void RunLocalIntro(SpriteList* list, RankingRow* rows, int32_t rowCount, int32_t* intro, int32_t step) {
  for (int32_t i = 0; i < rowCount; ++i) SetNodeHidden(rows[i].node, true);
  if (*intro == kCueFrame && RankingSoundBank::IsReady() != 0) PlayRandomRankingCue();
  if (list != nullptr) {
    list->SetSpeedInt(*intro > kCueFrame ? 0 : step, kRankingMaskAll, kMatchAny);
    list->Update(kRankingMaskAll, kMatchAny);
  }
  *intro -= step;
}

// ---- time, score and wins ----

LocalRankingBoard::LocalRankingBoard(int32_t kind) : RankingBoard(6, 2.3f, 1.4f), kind_(kind) {
  top_ = kLocalRankingEntries - 1;
}

LocalRankingBoard::~LocalRankingBoard() { LocalRankingBoard::Release(); }

void LocalRankingBoard::Release() {
  // With a font library the name is released through it; otherwise it is deleted directly.
  if (FontLibrary* fonts = FontLibrary::Instance()) {
    if (playerName_ != nullptr) fonts->ReleaseText(&playerName_);
  } else {
    delete playerName_;
  }
  playerName_ = nullptr;
  tagParts_.Unbind();
  if (tag_ != nullptr) {
    if (list_ != nullptr) list_->RemoveObject(tag_);
    tag_->Release();
  }
  tag_ = nullptr;
  RankingBoard::Release();
}

int32_t LocalRankingBoard::BindLayout(const SpritePackage* package, TextureList* const* nameTextures,
                                      int32_t place) {
  if (package == nullptr || !BeginBind(package)) return 0;
  AddCommonCaptions(*this, kind_);
  AddCaption("background", kRankingMaskBackground);
  SetNodeHidden(AddCaption("rnk_tag_player", kRankingMaskRows), true);
  LayoutNode* panel = AddCaption("pscore_rnktag", kRankingMaskCaptions);
  // The player panel stays hidden unless place is something other than kLocalPlaceNone.
  SetNodeHidden(panel, true);
  CreateRows(kRowTables[kind_]);
  place_ = place;
  if (place_ != kLocalPlaceNone) {
    SetNodeHidden(panel, false);
    BuildPlayerTag();
  }
  // Without name textures, every entry's name is null.
  for (int32_t i = 0; i < kLocalRankingEntries; ++i) names_[i] = nameTextures != nullptr ? nameTextures[i] : nullptr;
  top_ = kLocalRankingEntries - 1;
  offset_ = -1.0f;
  bound_ = 1;
  return 1;
}

void LocalRankingBoard::BuildPlayerTag() {
  tag_ = CreateNode(kNames[kind_].tag);
  if (tag_ == nullptr) return;
  const TagParts& parts = kTagParts[kind_];
  tagParts_.character.Bind(tag_->GetChild(0));
  tagParts_.rankUnits.Bind(tag_->GetChild(1));
  tagParts_.rankTens.Bind(tag_->GetChild(2));
  tagParts_.value = DigitStripBinder(parts.valueNodes);
  tagParts_.value.Bind(tag_->GetChild(parts.value));
  tagParts_.name.Bind(tag_->GetChild(parts.name));
  FillPlayerTag();
  // The tag's name part is hidden in the layout; DrawAfterCaptions draws the name texture there.
  SetPartHidden(tagParts_.name.Node(), true);
  // Only the time board renders its own name; the others reuse names_[place_].
  if (kind_ == kLocalRankingTime) MakePlayerName();
  if (list_ != nullptr) list_->Add(tag_, kRankingMaskCaptions, 0, 0.0f);
}

void LocalRankingBoard::FillPlayerTag() {
  if (place_ >= 0 && place_ < kLocalRankingEntries) {
    if (const RankingEntry* entry = TableOf(kind_).GetEntry(place_)) {
      const int32_t character = kind_ == kLocalRankingTime ? static_cast<const TimeEntry*>(entry)->character
                                                           : static_cast<const ScoreEntry*>(entry)->character;
      SetCharacterFrame(tagParts_.character, character);
      SetValue(tagParts_.value, place_);
    }
    // The rank digits show place + 1: place 0 shows 1, and place 11 shows 1 and 2.
    SetRankTensFrame(tagParts_.rankTens, place_ + 1);
    SetRankUnitsFrame(tagParts_.rankUnits, place_ + 1);
    return;
  }
  // When the place is kLocalPlaceUnranked on the time board, the tag shows this match's character
  // and its remaining time. The time is turned from 16.16 seconds into hundredths (1.25 s, 81920,
  // gives 125), and both rank digits are set to the no-rank frame.
  if (place_ == kLocalPlaceUnranked && kind_ == kLocalRankingTime) {
    const BattleRecord& result = GameContext::Instance().matchResult;
    SetCharacterFrame(tagParts_.character, result.players[LocalSideIndex()].setup.characterId);
    const int64_t hundredths = (static_cast<int64_t>(result.mode2RemainingTime) * 100) >> 16;
    SetTimeDigits(tagParts_.value, static_cast<uint32_t>(hundredths < 0 ? 0 : hundredths));
    SetOwnFrame(tagParts_.rankTens.Node(), kRankNoneFrame);
    SetOwnFrame(tagParts_.rankUnits.Node(), kRankNoneFrame);
  }
}

void LocalRankingBoard::SetValue(const DigitStripBinder& strip, int32_t index) const {
  const RankingEntry* entry = TableOf(kind_).GetEntry(index);
  if (entry == nullptr) return;
  if (kind_ == kLocalRankingTime) {
    // Negative times and values show as 0.
    const int32_t time = static_cast<const TimeEntry*>(entry)->time;
    SetTimeDigits(strip, static_cast<uint32_t>(time < 0 ? 0 : time));
    return;
  }
  const int32_t value = static_cast<const ScoreEntry*>(entry)->value;
  const uint32_t shown = static_cast<uint32_t>(value < 0 ? 0 : value);
  if (kind_ == kLocalRankingScore) SetScoreDigits(strip, shown);
  else SetWinsDigits(strip, shown);
}

void LocalRankingBoard::MakePlayerName() {
  if (place_ == kLocalPlaceUnranked) {
    playerName_ = RenderName(GameContext::Instance().matchResult.players[LocalSideIndex()].setup.name, u"ＹＯＵ");
    return;
  }
  const RankingEntry* entry = place_ >= 0 ? TableOf(kind_).GetEntry(place_) : nullptr;
  // Read as a TimeEntry, since only the time board calls MakePlayerName.
  const char16_t* name = entry != nullptr ? static_cast<const TimeEntry*>(entry)->name : nullptr;
  playerName_ = RenderName(name, u"ＮＯ　ＮＡＭＥ");
}

void LocalRankingBoard::Advance(int32_t step) {
  if (bound_ == 0) return;
  // An intro_ of 0 or below hands over to scrolling.
  if (intro_ >= 1) {
    RunLocalIntro(list_, rows_, rowCount_, &intro_, step);
    return;
  }
  Scroll(step);
}

void LocalRankingBoard::FillRow(int32_t i, int32_t entry) {
  RankingRow& row = rows_[i];
  SetNodeHidden(row.node, false);
  // The row's name part stays hidden; DrawRowTextures draws names_[entry] there.
  SetPartHidden(row.name.Node(), true);
  // The player bar appears on the player's row, and OnRowPlaced then moves it to that row's y.
  if (entry == place_) SetNodeHidden(GetPlayerBar(), false);
  SetRankTensFrame(row.rankTens, entry + 1);
  SetRankUnitsFrame(row.rankUnits, entry + 1);
  const RankingEntry* record = TableOf(kind_).GetEntry(entry);
  if (record == nullptr) return;
  const int32_t character = kind_ == kLocalRankingTime ? static_cast<const TimeEntry*>(record)->character
                                                       : static_cast<const ScoreEntry*>(record)->character;
  SetCharacterFrame(row.character, character);
  SetValue(row.value, entry);
}

void LocalRankingBoard::OnRowPlaced(int32_t, int32_t entry, float y) {
  if (entry != place_) return;
  LayoutNode* bar = GetPlayerBar();
  if (bar == nullptr) return;
  // The own-transform flag makes the bar keep the x and y set here.
  bar->AddFlags(kNodeOwnTransform);
  bar->GetTransform().x = 0.0f;
  bar->GetTransform().y = y;
}

void LocalRankingBoard::DrawRowTextures(RenderCore& core) {
  for (int32_t i = 0; i < rowCount_; ++i) {
    const RankingRow& row = rows_[i];
    const int32_t entry = EntryOfRow(i);
    // Hidden rows and rows whose entry is outside the table are skipped.
    if (row.node == nullptr || (row.node->GetFlags() & kNodeHidden) != 0) continue;
    if (entry < 0 || entry >= kLocalRankingEntries) continue;
    DrawRankingText(core, names_[entry], row.name.Node(), narrow_);
  }
}

void LocalRankingBoard::DrawAfterCaptions(RenderCore& core) {
  if (place_ == kLocalPlaceNone || tag_ == nullptr) return;
  if (kind_ == kLocalRankingTime) {
    // The other boards draw a name only for a place within the table.
    DrawRankingText(core, playerName_ != nullptr ? playerName_->GetTexture() : nullptr, tagParts_.name.Node(), narrow_);
  } else if (place_ >= 0 && place_ < kLocalRankingEntries) {
    DrawRankingText(core, names_[place_], tagParts_.name.Node(), narrow_);
  }
}

// ---- usage ----

CrrRankingBoard::CrrRankingBoard() : RankingBoard(6, 2.3f, 1.4f) {}

int32_t CrrRankingBoard::BindLayout(const SpritePackage* package) {
  if (package == nullptr || !BeginBind(package)) return 0;
  AddCommonCaptions(*this, kLocalRankingUsage);
  AddCaption("background", kRankingMaskCaptions);
  CreateRows(kRowTables[kLocalRankingUsage]);
  BuildLines();
  // top_ starts at the last line; with no lines it is -1.
  top_ = lineCount_ - 1;
  offset_ = -1.0f;
  bound_ = 1;
  return 1;
}

void CrrRankingBoard::BuildLines() {
  GameContext& context = GameContext::Instance();
  // The usage ranking is refreshed before its entries are read.
  context.UpdateUsageRanking();
  const LocalRankingTable& table = context.usageTable;
  lineCount_ = 0;
  const auto* first = static_cast<const UsageEntry*>(table.GetEntry(0));
  // Bars are scaled to the first entry: with 25.0 first and 10.0 here, barPercent is 40 and the
  // bar frame is 400.
  const float reference = first != nullptr ? first->rate : 0.0f;
  for (int32_t i = 0; i < table.GetCount() && lineCount_ < kMaxLines; ++i) {
    const auto* entry = static_cast<const UsageEntry*>(table.GetEntry(i));
    if (entry == nullptr || entry->character == kCharacterNotListed) continue;
    UsageLine& line = lines_[lineCount_++];
    line.character = entry->character;
    line.percent = entry->rate;
    line.barPercent = reference > 0.0f ? entry->rate / reference * 100.0f : 0.0f;
  }
}

void CrrRankingBoard::Advance(int32_t step) {
  if (bound_ == 0) return;
  if (intro_ >= 1) {
    RunLocalIntro(list_, rows_, rowCount_, &intro_, step);
    return;
  }
  Scroll(step);
}

void CrrRankingBoard::FillRow(int32_t i, int32_t entry) {
  RankingRow& row = rows_[i];
  SetNodeHidden(row.node, false);
  SetRankTensFrame(row.rankTens, entry + 1);
  SetRankUnitsFrame(row.rankUnits, entry + 1);
  const UsageLine& line = lines_[entry];
  SetCharacterFrame(row.character, line.character);
  SetCharacterNameFrame(row.characterName, line.character);
  SetPercentDigits(row.value, line.percent);
  // The bar frame is tenths of a percent of the reference, and it is not set in the narrow layout.
  if (!IsNarrow()) SetOwnFrame(row.bar.Node(), static_cast<int32_t>(line.barPercent * 10.0f));
}

void CrrRankingBoard::Render(RenderCore& core) {
  if (bound_ == 0) return;
  RenderContext& context = core.GetCurrentContext();
  context.PushSortKey();
  // Rows and captions draw at the final role layer, and the caller's sort key is restored after.
  context.SetSortKey(7, context.roleLayers[kRoleFinal], 12, 0);
  context.CommitSortKey();
  DrawList(core, kRankingMaskRows | kRankingMaskCaptions);
  context.PopSortKey();
  context.CommitSortKey();
}
