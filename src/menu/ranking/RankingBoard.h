#pragma once
// One page of the ranking presentation: caption sprites and a column of rows, each row one
// ranking entry, instantiated from the "ranking" sprite package. The host scene owns the package,
// the entry textures (names and texts rendered by the font library, guild flags), the ranking
// data and the title-effect player; a board only builds its nodes, fills them with frames and
// numbers, moves and draws them.
//
// Rows move in one of two ways: a scrolling list enters from the top and moves down until the
// first entry rests on the second row, so that ranks 1 to 5 stand where a fixed list puts them;
// a fixed list shows ranks 1 to 5 at once. Draw-list masks: 2 the background, 4 the rows (and the
// local boards' player bar), 8 the other captions and the player tag.
#include <cstdint>

#include "menu/ranking/RankingBinders.h"

class LayoutNode;
class RenderCore;
class SpriteList;
class SpritePackage;
class TextureList;
class TitleEffectPlayer;

constexpr uint32_t kRankingMaskBackground = 2;
constexpr uint32_t kRankingMaskRows = 4;
constexpr uint32_t kRankingMaskCaptions = 8;
constexpr uint32_t kRankingMaskAll = 0xFFFFFFFFu;

constexpr int32_t kRankingMaxCaptions = 16;
constexpr int32_t kRankingMaxRows = 6;
constexpr int32_t kNetRankingEntries = 30;
constexpr int32_t kLocalRankingEntries = 20;
constexpr int32_t kNetTextureSlots = 3;

// The 640 x 480 variant of an element name ("tag" -> "tag_640", most names + "640"); the result
// is written into out (capacity bytes).
void RankingVariantName(const char* name, char* out, int32_t capacity);

// Child indices of a row part in the 1280 x 720 and the 640 x 480 layout; -1 = not bound there.
struct RankingPartIndex {
  int8_t wide;
  int8_t narrow;
};
constexpr RankingPartIndex kNoPart = {-1, -1};

// Which children of a row element a board binds.
struct RankingRowTable {
  const char* element;
  RankingPartIndex rankUnits, rankTens, character, value;
  int32_t valueNodes;  // nodes of the value strip
  RankingPartIndex count, arrow, prevUnits, prevTens, area, titleAnchor;
  RankingPartIndex name, text1, text2, characterName, bar;
};

// One row: an instance of the row element and the binders of its parts.
struct RankingRow {
  LayoutNode* node = nullptr;
  NodeBinder rankUnits, rankTens, character, arrow, prevUnits, prevTens, area, titleAnchor;
  NodeBinder characterName, bar;
  DigitStripBinder value{8};
  DigitStripBinder count{3};
  PlaceholderBinder name, text1, text2;

  void Unbind();
};

class RankingBoard {
 public:
  RankingBoard(int32_t rowCount, float stepSpeed, float stepSpeed640);
  virtual ~RankingBoard();
  RankingBoard(const RankingBoard&) = delete;
  RankingBoard& operator=(const RankingBoard&) = delete;

  // Every node the board made and its draw list go; the board can be bound again.
  virtual void Release();
  // Advances the board by step frames (1, or 3 when the host fast-forwards); in screen mode 2
  // on the 640 x 480 sprite screen its layouts are authored for, as they are drawn.
  virtual void Update(int32_t step);
  // Records the board's draws into the core's current render context.
  virtual void Render(RenderCore& core);

  bool IsBound() const { return bound_ != 0; }
  SpriteList* GetList() const { return list_; }
  int32_t GetTop() const { return top_; }
  float GetOffset() const { return offset_; }
  float GetPitch() const;
  int32_t GetRowCount() const { return rowCount_; }
  const RankingRow& GetRow(int32_t i) const { return rows_[i]; }
  // The caption of a name (as the board's table names it), or null.
  LayoutNode* GetCaption(const char* name) const;
  int32_t GetCaptionCount() const { return captionCount_; }
  // The entry row i shows in the scrolling list.
  int32_t EntryOfRow(int32_t i) const { return top_ + i; }
  // Creates a caption, keeps it under its table name and adds it to the list (during binding).
  LayoutNode* AddCaption(const char* name, uint32_t mask);

 protected:
  // A new node of the element (its 640 x 480 variant in screen mode 2); null when it fails.
  LayoutNode* CreateNode(const char* name) const;
  // Creates the rows, binds their parts and adds them under the rows' mask.
  void CreateRows(const RankingRowTable& table);
  // Begins a binding: the draw list and the package; false when there is no list.
  bool BeginBind(const SpritePackage* package);

  // One update of the board's own (called by Update inside the board's sprite screen).
  virtual void Advance(int32_t step) = 0;
  // The scrolling list: rows placed, refilled at row boundaries, the list played at the speed.
  void Scroll(int32_t step);
  virtual int32_t EntryCount() const = 0;
  // Fills row i from entry e (called when the scroll passes a row boundary).
  virtual void FillRow(int32_t i, int32_t entry) = 0;
  // Called for every row placed in range each scroll step (the player bar follows its row).
  virtual void OnRowPlaced(int32_t, int32_t, float) {}
  // Called for every row whose entry is outside the list (the row is hidden).
  virtual void OnRowOutside(int32_t, int32_t, bool) {}
  void PlaceRow(int32_t i, float y);

  // Draws part of the list, in the 640 x 480 screen for screen mode 2.
  void DrawList(RenderCore& core, uint32_t mask) const;
  virtual void DrawRowTextures(RenderCore&) {}
  virtual void DrawAfterRows(RenderCore&) {}
  virtual void DrawAfterCaptions(RenderCore&) {}

  bool IsNarrow() const { return narrow_ != 0; }
  float StepSpeed(int32_t step) const;

  const SpritePackage* package_ = nullptr;
  SpriteList* list_ = nullptr;
  const char* captionNames_[kRankingMaxCaptions] = {};
  LayoutNode* captions_[kRankingMaxCaptions] = {};
  int32_t captionCount_ = 0;
  RankingRow rows_[kRankingMaxRows];
  int32_t rowCount_;
  float offset_ = -1.0f;
  int32_t top_ = 0;
  int32_t bound_ = 0;
  int32_t narrow_ = 0;  // screen mode 2 at binding

 private:
  void BindRow(RankingRow& row, const RankingRowTable& table);

  float stepSpeed_;
  float stepSpeed640_;
};

// The ranking cue sheet "Game\Sound\BGM_RNK.csb" in cue-sheet slot 0, shared by both ranking
// scenes: music (cue 0), announcer calls (cues 1 to 9) and the page jingle (cue 11).
class CueSheetRequest;
// The voices of the ranking pages: music, announcer calls and the page jingle.
constexpr int32_t kRankingVoices[] = {3, 9, 10};
class RankingSoundBank {
 public:
  static constexpr const char* kFileName = "Game\\Sound\\BGM_RNK.csb";
  static constexpr int32_t kSlot = 0;

  static CueSheetRequest& Instance();
  // Loads the sheet unless it is registered or loading completes at this poll.
  static void Require();
  // 1 when registered (polling a request in progress).
  static int32_t IsReady();
  // Gives up one use: the last one unloads the sheet and releases the file.
  static void Release();
  // Drops every use at shutdown: the request outlives the game heap, so it must hold nothing
  // when the program exits, whatever scene was running. The ranking voices stop first.
  static void Shutdown();
};

// 1 while voice 3, 9 or 10 prepares or plays.
int32_t IsRankingVoiceBusy();
// One draw of the global generator picks an announcer call 1..9, played on voice 9 when the
// sheet in slot 0 has it.
void PlayRandomRankingCue();

// The two ways of drawing an entry texture into a placeholder node (nothing for a null texture
// or node). Text: the texture's own size scaled by the node's sprite scales, its left edge at the
// sprite's position, centred vertically on it. Fill: over the node sprite's quad.
void DrawRankingText(RenderCore& core, const TextureList* texture, const LayoutNode* node, int32_t narrow);
void DrawRankingFill(RenderCore& core, const TextureList* texture, const LayoutNode* node, int32_t narrow);
