/*
 * Builds and drives the shared part of a ranking board. BeginBind drops any earlier binding and
 * samples the screen mode, CreateNode switches to the 640 x 480 element name when that mode was
 * set, and AddCaption and CreateRows put their nodes into one sprite list under the masks, with
 * BindRow attaching each row part by child index. Each frame Update enters the 640 x 480 sprite
 * screen and calls the subclass's Advance, which for scrolling boards runs Scroll. Render draws
 * the background and rows, then the row textures and the after-rows hook, then the captions. Below
 * these come the entry-texture draws and the shared ranking cue sheet with its voice helpers.
 */
#include "menu/ranking/RankingBoard.h"

#include <cstring>
#include <initializer_list>

#include "core/Random.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/LayoutScreenScope.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureList.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/video/RenderStates.h"
#include "scene/GameContext.h"
#include "sound/CueSheet.h"
#include "sound/CueSheetRequest.h"
#include "sound/SoundManager.h"
#include "sound/SoundMixer.h"

namespace {

// Distance between rows in the wide and the narrow layout; Scroll moves on by one entry each time
// the offset reaches it.
constexpr float kPitch = 100.0f;
constexpr float kPitch640 = 60.0f;
// The name, "640" and the terminator must fit, so a name longer than 44 characters gets an empty
// variant.
constexpr int32_t kNameCapacity = 48;

struct VariantName {
  const char* wide;
  const char* narrow;
};
// The names whose narrow element does not follow the plain + "640" rule; several wide names share
// one narrow element, as tag_MTRrnk and tag_NTRrnk both map to tag_TRrnk640.
constexpr VariantName kVariantExceptions[] = {
    {"tag", "tag_640"},
    {"tag_MTRrnk", "tag_TRrnk640"},
    {"tag_NTRrnk", "tag_TRrnk640"},
    {"MTR_rnktag", "TR_rnktag640"},
    {"NTR_rnktag", "TR_rnktag640"},
    {"NTR_rnktag_out", "TR_rnktag_out640"},
    {"psc_MTR_rnktag", "psc_TR_rnktag640"},
    {"pcr_SCR_rnktag", "psc_SCR_rnktag640"},
};

bool ScreenIsNarrow() { return GameContext::Instance().screenMode == kScreenMode640; }

// Null for a null node or an index of -1 in the current layout, so the binder's Bind returns 0 and
// that part stays unbound.
LayoutNode* ChildOf(LayoutNode* node, RankingPartIndex index, bool narrow) {
  const int32_t i = narrow ? index.narrow : index.wide;
  return node != nullptr && i >= 0 ? node->GetChild(i) : nullptr;
}

}  // namespace

// Table names are matched exactly first; any other name gets "640" appended, as "name" becomes
// "name640". For a positive capacity, out is empty when name is null or too long.
void RankingVariantName(const char* name, char* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return;
  out[0] = 0;
  if (name == nullptr) return;
  for (const VariantName& v : kVariantExceptions) {
    if (std::strcmp(v.wide, name) == 0) {
      // strncpy leaves no terminator when it fills the buffer, hence the explicit one after it.
      std::strncpy(out, v.narrow, static_cast<size_t>(capacity - 1));
      out[capacity - 1] = 0;
      return;
    }
  }
  const size_t length = std::strlen(name);
  if (length + 4 > static_cast<size_t>(capacity)) return;
  std::memcpy(out, name, length);
  // Four bytes are copied so that the terminator of "640" ends the string; a 44-character name
  // then fills all 48 bytes.
  std::memcpy(out + length, "640", 4);
}

// Forgets the nodes of every part; the row node itself is released by RankingBoard::Release, which
// calls this first.
void RankingRow::Unbind() {
  for (NodeBinder* binder : {&rankUnits, &rankTens, &character, &arrow, &prevUnits, &prevTens, &area,
                             &titleAnchor, &characterName, &bar, static_cast<NodeBinder*>(&value),
                             static_cast<NodeBinder*>(&count), static_cast<NodeBinder*>(&name),
                             static_cast<NodeBinder*>(&text1), static_cast<NodeBinder*>(&text2)}) {
    binder->Unbind();
  }
}

// rows_ is a fixed array of kRankingMaxRows, so a larger count is cut to 6.
RankingBoard::RankingBoard(int32_t rowCount, float stepSpeed, float stepSpeed640)
    : rowCount_(rowCount > kRankingMaxRows ? kRankingMaxRows : rowCount),
      stepSpeed_(stepSpeed),
      stepSpeed640_(stepSpeed640) {}

// Inside the base destructor a virtual call would reach only this class anyway; the qualified call
// makes that explicit.
RankingBoard::~RankingBoard() { RankingBoard::Release(); }

// Captions and rows are released one by one after the list; caption names are only pointers into
// the caller's table and are simply cleared. Resetting bound_ makes Render draw nothing until the
// next binding.
void RankingBoard::Release() {
  if (list_ != nullptr) list_->Release();
  list_ = nullptr;
  for (int32_t i = 0; i < captionCount_; ++i) {
    if (captions_[i] != nullptr) captions_[i]->Release();
    captions_[i] = nullptr;
    captionNames_[i] = nullptr;
  }
  captionCount_ = 0;
  for (RankingRow& row : rows_) {
    row.Unbind();
    if (row.node != nullptr) row.node->Release();
    row.node = nullptr;
  }
  package_ = nullptr;
  bound_ = 0;
}

// Advance runs inside the 640 x 480 sprite screen that the scope object sets up for this call, the
// same screen DrawList uses, so updates and draws see one screen.
void RankingBoard::Update(int32_t step) {
  const LayoutScreenScope screen(640.0f, 480.0f, narrow_ != 0);
  Advance(step);
}

float RankingBoard::GetPitch() const { return narrow_ != 0 ? kPitch640 : kPitch; }

// The distance for this call: a speed of 5 at step 3 gives 15 layout units.
float RankingBoard::StepSpeed(int32_t step) const {
  return static_cast<float>(step) * (narrow_ != 0 ? stepSpeed640_ : stepSpeed_);
}

// A linear search by string content; the first caption added under a name wins, and a name whose
// node failed to create yields null.
LayoutNode* RankingBoard::GetCaption(const char* name) const {
  if (name == nullptr) return nullptr;
  for (int32_t i = 0; i < captionCount_; ++i) {
    if (captionNames_[i] != nullptr && std::strcmp(captionNames_[i], name) == 0) return captions_[i];
  }
  return nullptr;
}

// The screen mode is sampled only here, so a later mode change takes effect at the next binding.
// When the list cannot be created, package_ stays null and bound_ stays 0.
bool RankingBoard::BeginBind(const SpritePackage* package) {
  Release();
  narrow_ = ScreenIsNarrow() ? 1 : 0;
  list_ = SpriteList::Create();
  if (list_ == nullptr) return false;
  package_ = package;
  return true;
}

LayoutNode* RankingBoard::CreateNode(const char* name) const {
  if (package_ == nullptr || package_->GetLayoutData() == nullptr) return nullptr;
  char variant[kNameCapacity];
  const char* used = name;
  if (narrow_ != 0) {
    RankingVariantName(name, variant, kNameCapacity);
    used = variant;
  }
  return CreateLayoutNodeByName(package_->GetLayoutData(), used, package_->GetTextureList());
}

// The name is recorded even when creation fails, so the slots stay aligned with the caller's
// table. The pointer is stored, not copied, so the string must outlive the binding. At 16 captions
// further calls add nothing.
LayoutNode* RankingBoard::AddCaption(const char* name, uint32_t mask) {
  if (captionCount_ >= kRankingMaxCaptions) return nullptr;
  LayoutNode* node = CreateNode(name);
  captionNames_[captionCount_] = name;
  captions_[captionCount_] = node;
  ++captionCount_;
  if (node != nullptr && list_ != nullptr) list_->Add(node, mask, 0, 0.0f);
  return node;
}

// A row whose element fails to create keeps a null node and is skipped later, since PlaceRow, the
// hiding helpers and Release all check for null.
void RankingBoard::CreateRows(const RankingRowTable& table) {
  for (int32_t i = 0; i < rowCount_; ++i) {
    RankingRow& row = rows_[i];
    row.node = CreateNode(table.element);
    if (row.node == nullptr) continue;
    row.node->AddFlags(kNodeOwnTransform);
    BindRow(row, table);
    if (list_ != nullptr) list_->Add(row.node, kRankingMaskRows, 0, 0.0f);
  }
}

void RankingBoard::BindRow(RankingRow& row, const RankingRowTable& table) {
  const bool narrow = narrow_ != 0;
  LayoutNode* node = row.node;
  row.rankUnits.Bind(ChildOf(node, table.rankUnits, narrow));
  row.rankTens.Bind(ChildOf(node, table.rankTens, narrow));
  row.character.Bind(ChildOf(node, table.character, narrow));
  // A DigitStripBinder fixes its node count at construction, so the value strip is rebuilt with
  // the table's count; count keeps its 3 nodes.
  row.value = DigitStripBinder(table.valueNodes);
  row.value.Bind(ChildOf(node, table.value, narrow));
  row.count.Bind(ChildOf(node, table.count, narrow));
  row.arrow.Bind(ChildOf(node, table.arrow, narrow));
  row.prevUnits.Bind(ChildOf(node, table.prevUnits, narrow));
  row.prevTens.Bind(ChildOf(node, table.prevTens, narrow));
  row.area.Bind(ChildOf(node, table.area, narrow));
  row.titleAnchor.Bind(ChildOf(node, table.titleAnchor, narrow));
  row.characterName.Bind(ChildOf(node, table.characterName, narrow));
  row.bar.Bind(ChildOf(node, table.bar, narrow));
  row.name.Bind(ChildOf(node, table.name, narrow));
  row.text1.Bind(ChildOf(node, table.text1, narrow));
  row.text2.Bind(ChildOf(node, table.text2, narrow));
}

void RankingBoard::PlaceRow(int32_t i, float y) {
  LayoutNode* node = rows_[i].node;
  if (node == nullptr) return;
  node->AddFlags(kNodeOwnTransform);
  SpriteTransform& transform = node->GetTransform();
  transform.x = 0.0f;
  transform.y = y;
  transform.z = 0.0f;
}

// Row i lies at (i - 1) * pitch + offset_, so row 0 sits one pitch above row 1, which shows entry
// top_. As offset_ grows the rows move down; when it reaches a pitch, top_ drops by one and
// offset_ wraps, and every row is refilled with the entry above. With pitch 100 and 15 per call,
// offset 90 becomes 105, and the next call sets top_ one lower and offset_ to 5.
void RankingBoard::Scroll(int32_t step) {
  const float pitch = GetPitch();
  bool refill = false;
  // A negative top_ pins offset_ to 0 on each call without refilling, so rows in range are placed
  // but do not move.
  if (top_ < 0) {
    offset_ = 0.0f;
  } else if (offset_ == -1.0f) {
    offset_ = 0.0f;
    refill = true;
  } else if (offset_ >= pitch) {
    --top_;
    offset_ -= pitch;
    refill = true;
  }
  for (int32_t i = 0; i < rowCount_; ++i) {
    const int32_t entry = top_ + i;
    // Rows outside 0..EntryCount() - 1 are hidden and not placed; the hook still gets the refill
    // flag, so it can react at the same boundary.
    if (entry < 0 || entry >= EntryCount()) {
      SetNodeHidden(rows_[i].node, true);
      OnRowOutside(i, entry, refill);
      continue;
    }
    const float y = static_cast<float>(i - 1) * pitch + offset_;
    PlaceRow(i, y);
    if (refill) FillRow(i, entry);
    OnRowPlaced(i, entry, y);
  }
  // The list plays at the distance the rows move, and offset_ grows only after placement, so this
  // call's positions use the offset from before the step.
  const float speed = StepSpeed(step);
  if (list_ != nullptr) {
    list_->SetSpeedFloat(speed, kRankingMaskAll, kMatchAny);
    list_->Update(kRankingMaskAll, kMatchAny);
  }
  offset_ += speed;
}

void RankingBoard::DrawList(RenderCore& core, uint32_t mask) const {
  if (list_ == nullptr) return;
  const LayoutScreenScope screen(640.0f, 480.0f, narrow_ != 0);
  list_->Draw(core, mask, kMatchAny, kSortDepthDescending);
}

// Nothing draws until a subclass sets bound_. Row textures and the after-rows hook land over the
// rows but under the captions, and the sort key is popped and committed so the caller's later
// draws keep their own.
void RankingBoard::Render(RenderCore& core) {
  if (bound_ == 0) return;
  RenderContext& context = core.GetCurrentContext();
  context.PushSortKey();
  context.SetSortKey(7, context.roleLayers[kRoleFinal], 12, 0);
  context.CommitSortKey();
  DrawList(core, kRankingMaskBackground | kRankingMaskRows);
  DrawRowTextures(core);
  DrawAfterRows(core);
  DrawList(core, kRankingMaskCaptions);
  DrawAfterCaptions(core);
  context.PopSortKey();
  context.CommitSortKey();
}

// ---- entry textures ----

namespace {

const Texture* FirstTexture(const TextureList* list) {
  return list != nullptr && list->Count() > 0 ? list->At(0) : nullptr;
}

// Each ancestor's sprite adds X times Y to a single factor used for both width and height: a
// parent at 0.5 x 1 and a node at 1 x 1 give 0.5.
float ScaleProduct(const LayoutNode* node) {
  float product = 1.0f;
  for (; node != nullptr; node = node->GetParent()) {
    if (const Sprite* sprite = node->GetSprite()) {
      ScaleValue scale;
      sprite->SampleScale(&scale);
      product *= scale.sizeScaleX * scale.sizeScaleY;
    }
  }
  return product;
}

// The node's sprite colour (its quad carries the colours of the node and its ancestors).
uint32_t NodeColour(const LayoutNode* node) {
  // The first vertex's colour serves all four corners; a node without a sprite gives opaque white.
  const Sprite* sprite = node->GetSprite();
  return sprite != nullptr ? sprite->GetQuad()[0].color : 0xFFFFFFFFu;
}

// Narrow boards switch to the standard layout and wide boards to the wide layout, keeping the
// previous size in saved for EndEntryDraw; linear filtering and alpha blending apply to the entry
// texture.
void BeginEntryDraw(RenderCore& core, const TextureList* texture, int32_t narrow, ScreenSize* saved) {
  SetScreenLayout(narrow != 0 ? kScreenLayoutStandard : kScreenLayoutWide, saved, &core);
  texture->BindEntry(0, core, 0);
  RenderContext& context = core.GetCurrentContext();
  context.SetSamplerFilter(0, platform::kTexFilterLinear, platform::kTexFilterLinear, 0, 0);
  context.SetBlendState(kBlendAlpha);
}

// Point filtering and blending off are set outright rather than restoring the earlier states, so
// the draws that follow start from these settings.
void EndEntryDraw(RenderCore& core, ScreenSize* saved) {
  RenderContext& context = core.GetCurrentContext();
  context.SetSamplerFilter(0, platform::kTexFilterPoint, platform::kTexFilterPoint, 0, 0);
  context.SetBlendState(kBlendOff);
  RestoreScreenLayout(saved, core);
}

}  // namespace

// Example: a 200 x 40 texture under a scale product of 0.5, with its sprite at (300, 100), covers
// x 299.5 to 399.5 and y 89.5 to 109.5, half a unit up and to the left of its centred place.
void DrawRankingText(RenderCore& core, const TextureList* texture, const LayoutNode* node, int32_t narrow) {
  const Texture* picture = FirstTexture(texture);
  if (picture == nullptr || node == nullptr || node->GetSprite() == nullptr) return;
  const float scale = ScaleProduct(node);
  const float width = static_cast<float>(picture->width) * scale;
  const float height = static_cast<float>(picture->height) * scale;
  const Sprite* sprite = node->GetSprite();
  const float left = sprite->GetScreenX() - 0.5f;
  const float top = sprite->GetScreenY() - height / 2.0f - 0.5f;
  const uint32_t colour = NodeColour(node);
  ScreenSize saved;
  BeginEntryDraw(core, texture, narrow, &saved);
  Draw2DColorTexturedRect(core, Rect2D{left, top, left + width, top + height}, TexRect2D{0.0f, 0.0f, 1.0f, 1.0f},
                          CornerColors{colour, colour, colour, colour});
  EndEntryDraw(core, &saved);
}

void DrawRankingFill(RenderCore& core, const TextureList* texture, const LayoutNode* node, int32_t narrow) {
  if (FirstTexture(texture) == nullptr || node == nullptr || node->GetSprite() == nullptr) return;
  const SpriteVertex* quad = node->GetSprite()->GetQuad();
  const uint32_t colour = NodeColour(node);
  ScreenSize saved;
  BeginEntryDraw(core, texture, narrow, &saved);
  // Quad vertices 0 and 3 are taken as opposite corners, and the whole texture is stretched
  // between them whatever its size.
  Draw2DColorTexturedRect(core, Rect2D{quad[0].x, quad[0].y, quad[3].x, quad[3].y}, TexRect2D{0.0f, 0.0f, 1.0f, 1.0f},
                          CornerColors{colour, colour, colour, colour});
  EndEntryDraw(core, &saved);
}

// ---- sound ----

CueSheetRequest& RankingSoundBank::Instance() {
  // Built on first use and shared by every caller of the bank.
  static CueSheetRequest request;
  return request;
}

// Only the stage the request is in is polled; a poll result other than 1, the idle state and any
// other state all read as not ready.
int32_t RankingSoundBank::IsReady() {
  CueSheetRequest& request = Instance();
  switch (request.GetState()) {
    case CueSheetRequest::kFileRequested: return request.PollCueSheet() == 1 ? 1 : 0;
    case CueSheetRequest::kSheetRegistered: return request.PollStreamArchive() == 1 ? 1 : 0;
    case CueSheetRequest::kReady: return 1;
    default: return 0;
  }
}

// A pending request that does not finish at this poll is released and started again from the file,
// like an idle one.
void RankingSoundBank::Require() {
  CueSheetRequest& request = Instance();
  if (request.GetState() == CueSheetRequest::kReady) return;
  if ((request.GetState() == CueSheetRequest::kFileRequested ||
       request.GetState() == CueSheetRequest::kSheetRegistered) &&
      IsReady() != 0) {
    return;
  }
  Release();
  request.Load(kFileName, kSlot, nullptr, -1, 0, 0);
}

// Nothing happens on an idle request; otherwise Release(0) gives up one use, where Shutdown passes
// 1.
void RankingSoundBank::Release() {
  CueSheetRequest& request = Instance();
  if (request.GetState() == CueSheetRequest::kIdle) return;
  request.Release(0);
}

void RankingSoundBank::Shutdown() {
  CueSheetRequest& request = Instance();
  if (request.GetState() == CueSheetRequest::kIdle) return;
  // A page that was still up when the program ended left its voices playing for the next page;
  // they stop before their sheet goes, as they do when the ranking sequence ends.
  for (int32_t voice : kRankingVoices) SoundMixer::StopVoice(voice);
  request.Release(1);
}

// Voices without a player are skipped, and the error value the status call writes is ignored.
int32_t IsRankingVoiceBusy() {
  for (int32_t voice : kRankingVoices) {
    platform::CriAuPlayer* player = SoundManager::GetPlayer(voice);
    if (player == nullptr) continue;
    int32_t error = 0;
    const int32_t status = player->GetStatus(error);
    if (status == 1 || status == 2) return 1;
  }
  return 0;
}

// A draw is taken even when nothing plays; the cue must be below the sheet's cue count, so a sheet
// of 5 cues ignores draws 5 to 9.
void PlayRandomRankingCue() {
  const int32_t cue = RandomBelow(9) + 1;
  const CueSheet* sheet = SoundManager::GetCueSheet(RankingSoundBank::kSlot);
  if (sheet != nullptr && cue < static_cast<int32_t>(sheet->GetNumCues())) {
    SoundManager::PlayCue(9, RankingSoundBank::kSlot, cue);
  }
}
