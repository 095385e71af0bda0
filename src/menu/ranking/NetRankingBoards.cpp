/*
 * Builds the network ranking boards for three families of lists, each in two forms: an "out" board
 * that shows five fixed rows of one page and switches pages with caption animations, and a
 * "change_in" board that scrolls six rows through a whole list. ReadNetEntry turns one raw record
 * of any of five record kinds into NetEntryFields, which FillParts writes into a row's digits and
 * frames. Both forms share BindCommon, which must succeed before any page or kind is set. It keeps
 * the host's list views, text textures and title effect player, which DrawEntry and DrawAfterRows
 * draw each frame. Advance must run each frame after binding.
 */
#include "menu/ranking/NetRankingBoards.h"

#include <cstring>
#include <initializer_list>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "menu/TitleEffectPlayer.h"
#include "menu/ranking/RankingNumbers.h"
#include "platform/video/RenderStates.h"

namespace {

// The out board shows five rows and the change_in board six.
constexpr int32_t kOutRows = 5;
constexpr int32_t kChangeInRows = 6;
// Change_in captions are bound at frame 60. SwitchCaptions freezes out captions that keep their
// place at frame 50.
constexpr int32_t kCaptionInFrame = 60;
constexpr int32_t kCaptionRestFrame = 50;
// Page code bits: 4 marks an area page and 2 a monthly page. For example, code 6 is an area
// monthly page.
constexpr uint32_t kCodeArea = 4;
constexpr uint32_t kCodeMonthly = 2;
constexpr uint32_t kAddressBorder = 4;  // texels outside the picture are transparent

// Indexed by family, which must be 0..2; the tables below are indexed the same way without a
// check.
constexpr int32_t kListCounts[3] = {4, 2, 2};
constexpr int32_t kPageCodes[3][kNetMaxLists] = {{0, 2, 4, 6}, {0, 2, 0, 0}, {0, 4, 0, 0}};

// One part layout per family for CreateRows; the out board keeps these parts and swaps only the
// element name.
constexpr RankingRowTable kRowTables[3] = {
    {"BP_rnktag", {4, 2}, {5, 3}, {3, 1}, {7, 5}, 7, kNoPart, {6, 4}, {10, 6}, {11, 7}, {8, -1}, {9, -1},
     {12, 8}, {14, -1}, {13, -1}, kNoPart, kNoPart},
    {"GLD_rnktag", {4, 2}, {5, 3}, kNoPart, {9, 7}, 7, {10, -1}, {6, 4}, {7, 5}, {8, 6}, kNoPart, kNoPart,
     {11, 8}, {12, -1}, {3, 1}, kNoPart, kNoPart},
    {"NTR_rnktag", {4, 2}, {5, 3}, {3, 1}, {6, 4}, 6, kNoPart, kNoPart, kNoPart, kNoPart, {7, -1}, {8, -1},
     {9, 5}, {11, -1}, {10, -1}, kNoPart, kNoPart},
};
constexpr const char* kOutRowElements[3] = {"BP_rnktag_out", "GLD_rnktag_out", "NTR_rnktag_out"};

// In each caption list, SwitchCaptions freezes the first five captions added, so those five stay
// in front. "background" is bound with its own mask.
constexpr const char* kBpOutCaptions[] = {
    "terop", "title_tag", "title_BP", "tag_BPrnk", "tag", "range_out_national", "range_change_in_national",
    "range_change_in_area", "type_out_total", "type_out_monthry", "type_change_in_total",
    "type_change_in_monthry", "background"};
constexpr const char* kBpChangeInCaptions[] = {
    "terop", "title_tag", "title_BP", "tag_BPrnk", "tag", "range_change_in_national", "range_change_in_area",
    "type_change_in_total", "type_change_in_monthry", "background"};
constexpr const char* kGldOutCaptions[] = {
    "terop", "title_tag", "title_GLD", "tag_GLDrnk", "tag", "range_change_in_national", "type_out_total",
    "type_change_in_total", "type_change_in_monthry", "background"};
constexpr const char* kGldChangeInCaptions[] = {
    "terop", "title_tag", "title_GLD", "tag_GLDrnk", "tag", "range_change_in_national", "type_change_in_total",
    "type_change_in_monthry", "background"};
constexpr const char* kNtrOutCaptions[] = {
    "terop", "title_tag", "title_TR", "tag_NTRrnk", "tag", "range_out_national", "range_change_in_national",
    "range_change_in_area", "type_change_in_total", "background"};
constexpr const char* kNtrChangeInCaptions[] = {
    "terop", "title_tag", "title_TR", "tag_NTRrnk", "tag", "range_change_in_national", "range_change_in_area",
    "type_change_in_total", "background"};

struct CaptionTable {
  const char* const* names;
  int32_t count;
};
// The counts are written by hand and match the lengths of the name arrays: 13, 10 and 10 for out,
// then 10, 9 and 9 for change_in.
constexpr CaptionTable kOutCaptionTables[3] = {{kBpOutCaptions, 13}, {kGldOutCaptions, 10}, {kNtrOutCaptions, 10}};
constexpr CaptionTable kChangeInCaptionTables[3] = {
    {kBpChangeInCaptions, 10}, {kGldChangeInCaptions, 9}, {kNtrChangeInCaptions, 9}};

// Negative record values are shown as 0 instead of wrapping to a large unsigned value.
uint32_t NonNegative(int32_t v) { return v < 0 ? 0u : static_cast<uint32_t>(v); }

}  // namespace

// An unknown family has no lists, so loops over its pages do nothing.
int32_t NetFamilyListCount(int32_t family) { return family >= 0 && family < 3 ? kListCounts[family] : 0; }

// A page outside the family's list count reads as code 0, a plain non-area, non-monthly page.
int32_t NetPageCode(int32_t family, int32_t page) {
  if (family < 0 || family >= 3 || page < 0 || page >= kListCounts[family]) return 0;
  return kPageCodes[family][page];
}

// Returns false without writing out when the view has no records or j is outside 0..count-1.
// Otherwise out is reset to defaults first, so fields a record kind lacks keep them.
bool ReadNetEntry(const NetRankingListView& list, int32_t j, NetEntryFields* out) {
  if (list.records == nullptr || j < 0 || j >= list.count) return false;
  *out = NetEntryFields{0, 0, 0, 0xFFFFFFFFu, 0, -1};
  switch (list.kind) {
    case RankingRecordKind::kA:
    case RankingRecordKind::kB: {
      const NesysRankingRecordA* r;
      // Kind B wraps a kind A record in its base member and adds a previous rank. Both kinds
      // therefore share the same field reads.
      if (list.kind == RankingRecordKind::kA) {
        r = static_cast<const NesysRankingRecordA*>(list.records) + j;
      } else {
        const NesysRankingRecordB* b = static_cast<const NesysRankingRecordB*>(list.records) + j;
        r = &b->base;
        out->previousRank = b->previousRank;
      }
      out->character = r->b;
      out->value = NonNegative(r->d);
      out->area = static_cast<uint32_t>(r->e);
      out->titleId = r->f;
      return true;
    }
    case RankingRecordKind::kC: {
      const NesysRankingRecordC* r = static_cast<const NesysRankingRecordC*>(list.records) + j;
      out->character = r->i;
      out->value = NonNegative(r->e);
      out->area = static_cast<uint32_t>(r->j);
      out->titleId = r->f;
      return true;
    }
    // Kinds D and E give only a value, a count and, for E, a previous rank. Character, area and
    // title keep their defaults.
    case RankingRecordKind::kD:
    case RankingRecordKind::kE: {
      const NesysRankingRecordD* r;
      if (list.kind == RankingRecordKind::kD) {
        r = static_cast<const NesysRankingRecordD*>(list.records) + j;
      } else {
        const NesysRankingRecordE* e = static_cast<const NesysRankingRecordE*>(list.records) + j;
        r = &e->base;
        out->previousRank = e->h;
      }
      out->value = NonNegative(r->d);
      out->count = NonNegative(r->e);
      return true;
    }
  }
  // An unlisted kind fails, but out has already been reset by this point.
  return false;
}

// ---- shared ----

NetRankingBoard::NetRankingBoard(int32_t family, bool out)
    : RankingBoard(out ? kOutRows : kChangeInRows, 3.0f, 2.0f), family_(family), out_(out ? 1 : 0) {}

// After the base release, the player, list views and texture pointers are dropped, so
// GetEntryTexture returns null until the next bind.
void NetRankingBoard::Release() {
  RankingBoard::Release();
  player_ = nullptr;
  for (NetRankingListView& list : lists_) list = NetRankingListView{};
  std::memset(textures_, 0, sizeof textures_);
}

// Any index out of range gives null, not an out-of-bounds read.
TextureList* NetRankingBoard::GetEntryTexture(int32_t list, int32_t entry, int32_t slot) const {
  if (list < 0 || list >= kNetMaxLists || entry < 0 || entry >= kNetRankingEntries || slot < 0 ||
      slot >= kNetTextureSlots) {
    return nullptr;
  }
  return textures_[list][entry][slot];
}

// Returns 0 if any pointer is null or BeginBind fails. The caller's Bind then leaves its own
// paging state unchanged.
int32_t NetRankingBoard::BindCommon(const SpritePackage* package, TextureList* const* textures,
                                    const NetRankingListView* lists, TitleEffectPlayer* player,
                                    const char* const* captions, int32_t captionCount) {
  if (package == nullptr || textures == nullptr || lists == nullptr || !BeginBind(package)) return 0;
  for (int32_t i = 0; i < captionCount; ++i) {
    const bool background = std::strcmp(captions[i], "background") == 0;
    LayoutNode* caption = AddCaption(captions[i], background ? kRankingMaskBackground : kRankingMaskCaptions);
    if (caption == nullptr) continue;
    // Out captions start visible at frame 0 and free to run. Change_in captions sit at their own
    // frame 60.
    if (out_ != 0) {
      caption->SetFrameInt(0);
      SetOwnFrozen(caption, false);
      SetNodeHidden(caption, false);
    } else {
      SetOwnFrame(caption, kCaptionInFrame);
    }
  }
  RankingRowTable table = kRowTables[family_];
  if (out_ != 0) table.element = kOutRowElements[family_];
  CreateRows(table);
  if (out_ != 0) {
    // Out rows stay hidden until SwitchPage fills them for a real page, so the title card shows
    // captions only.
    for (int32_t i = 0; i < rowCount_; ++i) SetNodeHidden(rows_[i].node, true);
  }
  const int32_t listCount = NetFamilyListCount(family_);
  // The out board never shows entries past its five rows, so it copies only those texture sets.
  // The host array is still indexed as full lists.
  const int32_t kept = out_ != 0 ? kOutRows : kNetRankingEntries;
  for (int32_t k = 0; k < listCount; ++k) {
    lists_[k] = lists[k];
    for (int32_t j = 0; j < kept; ++j) {
      for (int32_t s = 0; s < kNetTextureSlots; ++s) {
        // The host array is laid out list by list, entry by entry, slot by slot. For example, list
        // 1, entry 2, slot s reads index (kNetRankingEntries + 2) * kNetTextureSlots + s.
        textures_[k][j][s] = textures[(k * kNetRankingEntries + j) * kNetTextureSlots + s];
      }
    }
  }
  player_ = player;
  offset_ = -1.0f;
  bound_ = 1;
  return 1;
}

void NetRankingBoard::HideCaption(const char* name) { SetNodeHidden(GetCaption(name), true); }

// These part nodes only give positions for the textures drawn by DrawEntry and the corner read by
// AnchorCorner, so their own sprites are hidden. GLD keeps text2, which it draws as a fill.
void NetRankingBoard::HideRectangles(RankingRow& row) {
  SetPartHidden(row.name.Node(), true);
  SetPartHidden(row.text1.Node(), true);
  if (family_ != kNetFamilyGld) SetPartHidden(row.text2.Node(), true);
  SetPartHidden(row.titleAnchor.Node(), true);
}

// Used when a row has no entry: every data part is hidden, leaving only the rank digits.
void NetRankingBoard::ClearParts(RankingRow& row) {
  for (NodeBinder* part : {&row.character, &row.arrow, &row.prevUnits, &row.prevTens, &row.area, &row.titleAnchor,
                           static_cast<NodeBinder*>(&row.value), static_cast<NodeBinder*>(&row.count),
                           static_cast<NodeBinder*>(&row.name), static_cast<NodeBinder*>(&row.text1),
                           static_cast<NodeBinder*>(&row.text2)}) {
    SetPartHidden(part->Node(), true);
  }
}

void NetRankingBoard::FillParts(RankingRow& row, int32_t list, int32_t j) {
  NetEntryFields fields;
  if (list < 0 || list >= kNetMaxLists || !ReadNetEntry(lists_[list], j, &fields)) {
    ClearParts(row);
    return;
  }
  // The monthly bit of this list's page code decides whether the previous rank and arrow are
  // shown.
  const bool monthly = (NetPageCode(family_, list) & kCodeMonthly) != 0;
  if (family_ != kNetFamilyGld) SetCharacterFrame(row.character, fields.character);
  if (family_ == kNetFamilyNtr) {
    SetTimeDigits(row.value, fields.value);
  } else {
    SetPointDigits(row.value, fields.value);
    // NTR rows show a time and never a previous rank. The other families show points, plus the
    // rank change on monthly pages.
    if (monthly) {
      const int32_t previous = fields.previousRank;
      SetPrevRankTensFrame(row.prevTens, previous);
      SetPrevRankUnitsFrame(row.prevUnits, previous);
      // The arrow compares the stored previous rank with this row's rank, j + 1.
      SetRankArrow(row.arrow, RankArrowState(previous, j + 1));
    } else {
      SetPartHidden(row.arrow.Node(), true);
      SetPartHidden(row.prevUnits.Node(), true);
      SetPartHidden(row.prevTens.Node(), true);
    }
  }
  // Narrow layouts stop before the count and area parts. GLD shows a count where the others show
  // an area.
  if (IsNarrow()) return;
  if (family_ == kNetFamilyGld) SetCountDigits(row.count, fields.count);
  else SetAreaFrame(row.area, fields.area);
}

// Takes the first vertex of the title anchor's sprite quad. It fails when the anchor or its sprite
// is missing, and callers then skip the effect.
bool NetRankingBoard::AnchorCorner(const RankingRow& row, float* x, float* y) const {
  const LayoutNode* anchor = row.titleAnchor.Node();
  if (anchor == nullptr || anchor->GetSprite() == nullptr) return false;
  *x = anchor->GetSprite()->GetQuad()[0].x;
  *y = anchor->GetSprite()->GetQuad()[0].y;
  return true;
}

// Slot 0 is the name, slot 1 goes on text1 and slot 2 on text2. Bad indices draw nothing, which
// covers from_ = -1 before the first page.
void NetRankingBoard::DrawEntry(RenderCore& core, const RankingRow& row, int32_t list, int32_t entry) {
  if (list < 0 || list >= kNetMaxLists || entry < 0 || entry >= kNetRankingEntries) return;
  TextureList* const* slots = textures_[list][entry];
  DrawRankingText(core, slots[0], row.name.Node(), narrow_);
  // GLD fills slot 2 even in narrow layouts. The other families draw only the name there.
  if (family_ == kNetFamilyGld) {
    DrawRankingFill(core, slots[2], row.text2.Node(), narrow_);
    if (!IsNarrow()) DrawRankingText(core, slots[1], row.text1.Node(), narrow_);
    return;
  }
  if (IsNarrow()) return;
  DrawRankingText(core, slots[2], row.text2.Node(), narrow_);
  DrawRankingText(core, slots[1], row.text1.Node(), narrow_);
}

// The effects are drawn once per frame over all rows: each slot sits on its own row already.
void NetRankingBoard::DrawAfterRows(RenderCore& core) {
  if (!HasTitleEffects() || IsNarrow()) return;
  RenderContext& context = core.GetCurrentContext();
  context.SetSamplerFilter(0, platform::kTexFilterLinear, platform::kTexFilterLinear, 0, 0);
  // Border addressing with kAddressBorder keeps the effects' edges from sampling the opposite side
  // of their textures.
  context.SetSamplerAddress(0, kAddressBorder, kAddressBorder);
  context.SetBlendState(kBlendAlpha);
  player_->Draw(&core);
  if (player_->list != nullptr) player_->list->Draw(core, kRankingMaskAll, kMatchAny, kSortDepthDescending);
  // Puts back wrap addressing, no blending and point filtering after the effects, in reverse of
  // the order they were set.
  context.SetSamplerAddress(0, platform::kTexAddressWrap, platform::kTexAddressWrap);
  context.SetBlendState(kBlendOff);
  context.SetSamplerFilter(0, platform::kTexFilterPoint, platform::kTexFilterPoint, 0, 0);
}

// ---- out ----

NetOutRankingBoard::NetOutRankingBoard(int32_t family) : NetRankingBoard(family, true) {}

int32_t NetOutRankingBoard::Bind(const SpritePackage* package, TextureList* const* textures,
                                 const NetRankingListView* lists, TitleEffectPlayer* player) {
  const CaptionTable& captions = kOutCaptionTables[family_];
  if (BindCommon(package, textures, lists, player, captions.names, captions.count) == 0) return 0;
  // No page is chosen yet, so from_ and to_ are -1. The hold is armed and no cue is pending.
  from_ = to_ = -1;
  hold_ = kNetOutHoldFrames;
  cue_ = 0;
  static_ = 0;
  return 1;
}

// Does nothing before a successful bind. Each call arms one announcer cue for the next Advance
// after the hold.
void NetOutRankingBoard::SwitchPage(int32_t from, int32_t to) {
  if (bound_ == 0) return;
  from_ = from;
  to_ = to;
  cue_ = 1;
  static_ = 0;
  // From -1 means the opening title card. The hold is rearmed, captions are trimmed to the target
  // page, and rows stay hidden.
  if (from == -1) {
    hold_ = kNetOutHoldFrames;
    TitleCardCaptions(to);
    return;
  }
  hold_ = 0;
  SwitchCaptions(from, to);
}

// Hides every out caption and the range or type caption that does not match the target page. For
// example, BP page 3 (code 6) keeps range_change_in_area and type_change_in_monthry.
void NetOutRankingBoard::TitleCardCaptions(int32_t to) {
  const int32_t code = NetPageCode(family_, to);
  const bool area = (code & kCodeArea) != 0;
  const bool monthly = (code & kCodeMonthly) != 0;
  if (family_ == kNetFamilyBp) {
    HideCaption("range_out_national");
    HideCaption("type_out_total");
    HideCaption("type_out_monthry");
  }
  if (family_ == kNetFamilyGld) HideCaption("type_out_total");
  if (family_ == kNetFamilyNtr) HideCaption("range_out_national");
  if (family_ != kNetFamilyGld) HideCaption(area ? "range_change_in_national" : "range_change_in_area");
  if (family_ != kNetFamilyNtr) HideCaption(monthly ? "type_change_in_total" : "type_change_in_monthry");
}

void NetOutRankingBoard::SwitchCaptions(int32_t from, int32_t to) {
  // The first five captions rest at frame 50. Only the range and type captions animate on a
  // switch.
  for (int32_t i = 0; i < 5 && i < captionCount_; ++i) FreezeNodeAt(kCaptionRestFrame, captions_[i]);
  const int32_t codeFrom = NetPageCode(family_, from);
  const int32_t codeTo = NetPageCode(family_, to);
  // d holds the page code bits that change. For example, BP going from code 2 to code 4 gives d =
  // 6, so both the range and the type captions animate.
  const int32_t d = codeFrom ^ codeTo;
  if (family_ == kNetFamilyBp) {
    if ((d & kCodeArea) != 0) {
      RestartNode(GetCaption("range_change_in_area"));
      RestartNode(GetCaption("range_out_national"));
    } else {
      FreezeNodeAt(0, GetCaption("range_out_national"));
      FreezeNodeAt(kCaptionRestFrame, GetCaption("range_change_in_area"));
      HideCaption((codeFrom & kCodeArea) != 0 ? "range_out_national" : "range_change_in_area");
    }
    HideCaption("range_change_in_national");
    // When the monthly bit is unchanged, both type out captions freeze at 0, the one not matching
    // the old page is hidden, and both in captions are hidden.
    if ((d & kCodeMonthly) == 0) {
      FreezeNodeAt(0, GetCaption("type_out_total"));
      FreezeNodeAt(0, GetCaption("type_out_monthry"));
      HideCaption((codeFrom & kCodeMonthly) != 0 ? "type_out_total" : "type_out_monthry");
      HideCaption("type_change_in_total");
      HideCaption("type_change_in_monthry");
    } else if ((codeFrom & kCodeMonthly) != 0) {
      RestartNode(GetCaption("type_change_in_total"));
      RestartNode(GetCaption("type_out_monthry"));
      HideCaption("type_out_total");
      HideCaption("type_change_in_monthry");
    } else {
      RestartNode(GetCaption("type_out_total"));
      RestartNode(GetCaption("type_change_in_monthry"));
      HideCaption("type_change_in_total");
      HideCaption("type_out_monthry");
    }
    FillRows(from);
    return;
  }
  // GLD always plays the same type change and always fills its rows from list 0.
  if (family_ == kNetFamilyGld) {
    FreezeNodeAt(kCaptionRestFrame, GetCaption("range_change_in_national"));
    RestartNode(GetCaption("type_out_total"));
    RestartNode(GetCaption("type_change_in_monthry"));
    HideCaption("type_change_in_total");
    FillRows(0);
    return;
  }
  FreezeNodeAt(kCaptionRestFrame, GetCaption("type_change_in_total"));
  // An NTR switch to the same page makes the board static: the captions hold their rest frame, and
  // rows are filled with title effects placed per row.
  if (from == to) {
    FreezeNodeAt(kCaptionRestFrame, GetCaption("range_change_in_national"));
    FreezeNodeAt(kCaptionRestFrame, GetCaption("range_change_in_area"));
    HideCaption((codeTo & kCodeArea) != 0 ? "range_change_in_national" : "range_change_in_area");
    HideCaption("range_out_national");
    static_ = 1;
    FillRows(from);
    return;
  }
  RestartNode(GetCaption("range_change_in_area"));
  RestartNode(GetCaption("range_out_national"));
  HideCaption("range_change_in_national");
  FillRows(from);
}

void NetOutRankingBoard::FillRows(int32_t list) {
  // In static mode each present row places its own effect, so old slots are cleared first.
  if (static_ != 0 && player_ != nullptr) player_->ClearSlots();
  for (int32_t i = 0; i < rowCount_; ++i) FillOutRow(i, list);
}

void NetOutRankingBoard::FillOutRow(int32_t i, int32_t list) {
  RankingRow& row = rows_[i];
  if (row.node == nullptr) return;
  row.node->SetFrameInt(0);
  // Rows restart at frame 0. They are frozen only in static mode, where the page shows without its
  // row animation.
  SetOwnFrozen(row.node, static_ != 0);
  SetNodeHidden(row.node, false);
  if (static_ != 0) {
    for (LayoutNode* rect : {row.name.Node(), row.text1.Node(), row.text2.Node()}) FreezeNodeAt(0, rect);
  }
  HideRectangles(row);
  // Row i sits at i times the pitch and shows entry i with rank i + 1, for example row 0 as rank
  // 1.
  PlaceRow(i, static_cast<float>(i) * GetPitch());
  SetRankTensFrame(row.rankTens, i + 1);
  SetRankUnitsFrame(row.rankUnits, i + 1);
  NetEntryFields fields;
  const bool present = list >= 0 && list < kNetMaxLists && ReadNetEntry(lists_[list], i, &fields);
  if (present) FillParts(row, list, i);
  else ClearParts(row);
  // Effects are placed only on static, wide pages that have a player and an entry.
  if (static_ == 0 || IsNarrow() || player_ == nullptr || !present) return;
  // Updating at speed 0 applies the new row position to the sprites without moving the animation,
  // so AnchorCorner reads the current corner.
  if (list_ != nullptr) {
    list_->SetSpeedInt(0, kRankingMaskAll, kMatchAny);
    list_->Update(kRankingMaskAll, kMatchAny);
  }
  float x = 0.0f, y = 0.0f;
  if (AnchorCorner(row, &x, &y)) player_->Place(fields.titleId, static_cast<uint32_t>(i), x, y, 1);
}

// Does nothing before binding or without a sprite list.
void NetOutRankingBoard::Advance(int32_t step) {
  if (bound_ == 0 || list_ == nullptr) return;
  // During the hold, every sprite is pinned at frame 0 and the counter drops by step. For example,
  // a hold of 3 with step 2 ends after two calls, at -1.
  if (hold_ >= 1) {
    list_->SetFrameInt(0, kRankingMaskAll, kMatchAny);
    list_->SetSpeedInt(0, kRankingMaskAll, kMatchAny);
    list_->Update(kRankingMaskAll, kMatchAny);
    hold_ -= step;
    return;
  }
  // The cue is cleared even when the sound bank is not ready, so a late bank never plays a stale
  // cue.
  if (cue_ != 0) {
    if (RankingSoundBank::IsReady() != 0) PlayRandomRankingCue();
    cue_ = 0;
  }
  list_->SetSpeedInt(step, kRankingMaskAll, kMatchAny);
  list_->Update(kRankingMaskAll, kMatchAny);
  // All effect slots take the x of row 0's anchor and keep the y from placement, so they follow
  // the rows sideways.
  if (!HasTitleEffects() || IsNarrow() || player_->slots == nullptr) return;
  float x = 0.0f, y = 0.0f;
  if (!AnchorCorner(rows_[0], &x, &y)) return;
  for (uint32_t s = 0; s < player_->slotCount; ++s) {
    TitleEffectSlot& slot = player_->slots[s];
    slot.x = x;
    if (slot.node != nullptr) slot.node->GetTransform().x = x;
  }
  if (player_->list != nullptr) player_->list->Update(kRankingMaskAll, kMatchAny);
}

void NetOutRankingBoard::DrawRowTextures(RenderCore& core) {
  for (int32_t i = 0; i < rowCount_; ++i) {
    const RankingRow& row = rows_[i];
    if (row.node == nullptr || (row.node->GetFlags() & kNodeHidden) != 0) continue;
    // Textures come from list from_, which is the page the rows were filled from for BP and NTR.
    DrawEntry(core, row, from_, i);
  }
}

// ---- change_in ----

NetChangeInRankingBoard::NetChangeInRankingBoard(int32_t family) : NetRankingBoard(family, false) {
  // The scroll state starts at the last entry. Bind and SetKind reset it to the same place.
  top_ = kNetRankingEntries - 1;
}

int32_t NetChangeInRankingBoard::Bind(const SpritePackage* package, TextureList* const* textures,
                                      const NetRankingListView* lists, TitleEffectPlayer* player) {
  const CaptionTable& captions = kChangeInCaptionTables[family_];
  if (BindCommon(package, textures, lists, player, captions.names, captions.count) == 0) return 0;
  // No list is chosen until SetKind, so rows show empty parts until then.
  kind_ = -1;
  ring_ = 0;
  top_ = kNetRankingEntries - 1;
  return 1;
}

// Ignored before binding. Besides the captions, it restarts the scroll from the last entry and
// hides every effect slot.
void NetChangeInRankingBoard::SetKind(int32_t kind) {
  if (bound_ == 0) return;
  kind_ = kind;
  auto show = [&](const char* name, bool hidden) { SetNodeHidden(GetCaption(name), hidden); };
  // For BP, kinds 2 and 3 show the area caption, and kinds 0 and 2 show the monthly one. GLD kind
  // 0 shows monthly, and NTR kind 0 shows area.
  if (family_ == kNetFamilyBp) {
    show("range_change_in_national", kind > 1);
    show("range_change_in_area", kind < 2);
    show("type_change_in_total", !(kind == 0 || kind == 2));
    show("type_change_in_monthry", kind == 0 || kind == 2);
  } else if (family_ == kNetFamilyGld) {
    show("type_change_in_total", kind != 0);
    show("type_change_in_monthry", kind == 0);
  } else {
    show("range_change_in_national", kind != 0);
    show("range_change_in_area", kind == 0);
  }
  top_ = kNetRankingEntries - 1;
  offset_ = -1.0f;
  ring_ = 0;
  if (player_ == nullptr || player_->slots == nullptr) return;
  for (uint32_t s = 0; s < player_->slotCount; ++s) player_->SetVisible(s, 0);
}

// Moves to the next effect slot, wrapping modulo slotCount, and gives it the title. For example,
// with 4 slots ring 3 goes to 0.
void NetChangeInRankingBoard::AdvanceRing(int32_t titleId, bool show) {
  if (player_ == nullptr || player_->slotCount == 0) return;
  ring_ = (ring_ + 1) % static_cast<int32_t>(player_->slotCount);
  player_->Replace(static_cast<uint32_t>(ring_), titleId);
  if (show) player_->SetVisible(static_cast<uint32_t>(ring_), 1);
}

// The row's rank digits come from its entry, not its row index, because rows scroll through the
// list.
void NetChangeInRankingBoard::FillRow(int32_t i, int32_t entry) {
  RankingRow& row = rows_[i];
  SetNodeHidden(row.node, false);
  HideRectangles(row);
  SetRankTensFrame(row.rankTens, entry + 1);
  SetRankUnitsFrame(row.rankUnits, entry + 1);
  NetEntryFields fields;
  const bool present = kind_ >= 0 && kind_ < kNetMaxLists && ReadNetEntry(lists_[kind_], entry, &fields);
  if (!present) {
    ClearParts(row);
    return;
  }
  FillParts(row, kind_, entry);
  // Only a fill of row 0 advances the ring, so each newly filled top row gets the newest slot.
  if (i == 0 && !IsNarrow() && family_ != kNetFamilyGld) AdvanceRing(fields.titleId, true);
}

void NetChangeInRankingBoard::OnRowOutside(int32_t, int32_t entry, bool refill) {
  // A refilled row with no entry still advances the ring, with a hidden slot, so slots stay
  // matched to rows.
  if (refill && entry < 0 && family_ != kNetFamilyGld) AdvanceRing(0, false);
}

// Row i takes slot (ring_ - i) mod n, kept non-negative. For example, n = 6, ring 1 and row 3 give
// (-2 % 6 + 6) % 6 = 4.
void NetChangeInRankingBoard::PlaceTitleSlots() {
  if (!HasTitleEffects() || IsNarrow() || player_->slots == nullptr) return;
  const int32_t n = static_cast<int32_t>(player_->slotCount);
  for (int32_t i = 0; i < n && i < rowCount_; ++i) {
    float x = 0.0f, y = 0.0f;
    if (!AnchorCorner(rows_[i], &x, &y)) continue;
    TitleEffectSlot& slot = player_->slots[((ring_ - i) % n + n) % n];
    slot.x = x;
    slot.y = y;
    if (slot.node != nullptr) {
      slot.node->GetTransform().x = x;
      slot.node->GetTransform().y = y;
    }
  }
  if (player_->list != nullptr) player_->list->Update(kRankingMaskAll, kMatchAny);
}

// Slots are placed after the scroll, so they follow this frame's row positions.
void NetChangeInRankingBoard::Advance(int32_t step) {
  if (bound_ == 0) return;
  Scroll(step);
  PlaceTitleSlots();
}

void NetChangeInRankingBoard::DrawRowTextures(RenderCore& core) {
  for (int32_t i = 0; i < rowCount_; ++i) {
    const RankingRow& row = rows_[i];
    const int32_t entry = EntryOfRow(i);
    if (row.node == nullptr || (row.node->GetFlags() & kNodeHidden) != 0) continue;
    // Rows scrolled outside the list carry no entry and draw no text.
    if (entry < 0 || entry >= kNetRankingEntries) continue;
    DrawEntry(core, row, kind_, entry);
  }
}
