/*
 * Shows the end-of-round result panel in one of two forms, chosen at load. The versus form shows
 * win or lose, three grades, class change and battle points; the score form shows four bonuses and
 * their total. LoadPart creates only the chosen form's nodes, plus each player's character and
 * comment layouts. Show copies a HudResultData, starts the counting values and lists the nodes
 * under display masks. UpdateFrame counts the values on a frame schedule and writes them into
 * number nodes, Finish jumps everything to its end, and Hide clears the panel.
 */
#include "battle/hud/HudResultPart.h"

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/hud/HudLayout.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpritePackage.h"

namespace {

constexpr HudTaskKeys kKeys = {"HUD RESULT", 0x7400000, 0xA400000, kHudTaskAttributes};

// Node names by index; the first three belong to both forms.
constexpr const char* kNames[29] = {
    "title", "circle", "text_frame",
    // versus form (3..17)
    "result_frameVS", "result_frame_grade", "result_frame_BP", "win", "lose", "offence",
    "grade_ofc", "diffence", "grade_dfc", "technique", "grade_tec", "BP", "BP_score", "class_up",
    "class_down",
    // score form (18..28)
    "result_frame", "vital", "vital_score", "time", "time_score", "complete", "complete_score",
    "perfect", "perfect_score", "total", "total_score"};

// Indexes into kNames and nodes_, so the order must match kNames entry for entry.
enum : int32_t {
  kTitle = 0, kCircle, kTextFrame, kFrameVs, kFrameGrade, kFrameBp, kWin, kLose, kOffence,
  kGradeOfc, kDefence, kGradeDfc, kTechnique, kGradeTec, kBp, kBpScore, kClassUp, kClassDown,
  kFrame, kVital, kVitalScore, kTime, kTimeScore, kComplete, kCompleteScore, kPerfect,
  kPerfectScore, kTotal, kTotalScore,
};

// Indexed by a player's commentWord from 1 to 14. Words 1-5 give RND 1-5, 6-11 give MBL 1-6, 12
// gives SPC 0, and 13 and 14 give SPC 1. Entry 0 is never read, because word 0 is handled
// separately.
constexpr HudCommentChoice kCommentTable[15] = {
    {0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 1}, {2, 2},
    {2, 3}, {2, 4}, {2, 5}, {2, 6}, {3, 0}, {3, 1}, {3, 1}};

}  // namespace

HudResultPart::HudResultPart() : HudPart(kKeys) {}

HudResultPart::~HudResultPart() { UnloadPart(); }

HudCommentChoice HudResultPart::CommentChoice(const BattleSetup& setup, int32_t player, bool versus) {
  const int32_t word = setup.players[player].commentWord;
  if (word >= 1 && word <= 14) return kCommentTable[word];
  if (word == 0 && versus) {
    // The seed is taken as unsigned, so a negative seed still gives 0..5. Seed 11 gives 5 and
    // "RND_05", while a result of 0 falls through to the opponent's comment.
    const int32_t r = static_cast<int32_t>(static_cast<uint32_t>(setup.randomSeed) % 6u);
    if (r > 0) return HudCommentChoice{1, r};
  }
  // The automatic choice, and the fall-back of a word past the table (in versus too): the
  // opponent's comment.
  const int32_t opponent = setup.playerCount > 1 ? setup.players[1 - player].characterId : 0;
  return HudCommentChoice{0, opponent};
}

void HudResultPart::LoadPart(const BattleSetup* setup) {
  // players_ is clamped to 0..2 to fit the two-entry layout arrays. With no setup it is 0, so the
  // loop below never reads setup.
  players_ = setup != nullptr ? setup->playerCount : 0;
  if (players_ > 2) players_ = 2;
  if (players_ < 0) players_ = 0;
  versus_ = BattleSystem::Instance().IsHumanVersus() == 1 ? 1 : 0;
  battleMode_ = setup != nullptr ? setup->battleMode : 0;
  layout_ = new HudLayout(HudResourceTable::GetSystemSlot(kHudSlotResult), nullptr);
  for (int32_t p = 0; p < players_; ++p) {
    characterLayouts_[p] =
        new HudLayout(HudResourceTable::GetCharacterSlot(setup->players[p].characterId), nullptr);
    const HudCommentChoice choice = CommentChoice(*setup, p, versus_ != 0);
    commentLayouts_[p] = new HudLayout(HudResourceTable::GetPlayerSlot(p), &choice);
  }
  for (int32_t i = 0; i < kNodeCount; ++i) {
    // Nodes of the other form are never created and stay null in nodes_.
    const bool versusNode = i >= kFrameVs && i <= kClassDown;
    const bool scoreNode = i >= kFrame;
    if ((versusNode && !versus_) || (scoreNode && versus_)) continue;
    nodes_[i] = layout_->CreateNodeByName(kNames[i]);
  }
  values_[kResultVital].Configure(0, 999999, 0, kHudValueLinear, 20);
  values_[kResultTime].Configure(0, 999999, 0, kHudValueLinear, 20);
  values_[kResultComplete].Configure(0, 999999, 0, kHudValueLinear, 20);
  values_[kResultPerfect].Configure(0, 999999, 0, kHudValueLinear, 20);
  // The total and the points allow up to 9999999, against 999999 for each bonus.
  values_[kResultTotal].Configure(0, 9999999, 0, kHudValueLinear, 1);
  values_[kResultPoints].Configure(0, 9999999, 0, kHudValueLinear, 20);
}

void HudResultPart::UnloadPart() {
  for (LayoutNode*& node : nodes_) ReleaseHudObject(&node);
  ReleaseHudObject(&comment_);
  ReleaseHudObject(&flag_);
  for (HudLayout*& layout : characterLayouts_) ReleaseHudObject(&layout);
  for (HudLayout*& layout : commentLayouts_) ReleaseHudObject(&layout);
  ReleaseHudObject(&layout_);
  active_ = 0;
}

// Searches the form's nodes in index order, then the comment and flag nodes. The first name match
// is returned, or null when nothing matches.
LayoutNode* HudResultPart::FindNode(const char* name) const {
  for (int32_t i = 0; i < kNodeCount; ++i) {
    if (nodes_[i] != nullptr && LayoutNameEquals(nodes_[i]->GetName(), name)) return nodes_[i];
  }
  if (comment_ != nullptr && LayoutNameEquals(comment_->GetName(), name)) return comment_;
  if (flag_ != nullptr && LayoutNameEquals(flag_->GetName(), name)) return flag_;
  return nullptr;
}

void HudResultPart::List(LayoutNode* node, uint32_t mask) {
  if (node == nullptr || list_ == nullptr) return;
  // Each node is reset before it is listed, so a node shown again starts from its reset state.
  node->Reset();
  list_->Add(node, mask, 0, 0.0f);
}

void HudResultPart::Show(const HudResultData* data) {
  if (data == nullptr) return;
  // A second Show while active first hides the previous panel, which releases its comment and flag
  // nodes and empties the list.
  if (active_) Hide();
  data_ = *data;
  const int32_t targets[4] = {data_.vitalBonus, data_.timeBonus, data_.straightBonus, data_.perfectBonus};
  int32_t total = 0;
  for (int32_t i = 0; i < 4; ++i) {
    values_[i].current = values_[i].from = 0;
    values_[i].target = 0;
    values_[i].Set(targets[i]);
    // The total is the sum of the four targets as Set left them, not the sum of the raw bonuses.
    total += values_[i].target;
  }
  values_[kResultTotal].current = values_[kResultTotal].from = values_[kResultTotal].target = 0;
  values_[kResultTotal].Set(total);
  // Points count from pointsBefore to pointsAfter instead of from zero.
  values_[kResultPoints].current = values_[kResultPoints].from = values_[kResultPoints].target =
      data_.pointsBefore;
  values_[kResultPoints].Set(data_.pointsAfter);
  frame_ = 0;
  active_ = 1;
  updateMask_ = kHudAllBits;
  // The masks group the nodes for Finish: 1 is the circle, 2 the title, 4 the frames, 8 the score
  // rows, 16 the versus rows and 32 the comment.
  List(Node(kTitle), 2);
  // Any player other than 1 shows player 0's comment and flag.
  const int32_t shown = data_.player == 1 ? 1 : 0;
  if (data_.commentFlag) {
    ReleaseHudObject(&comment_);
    // The comment node comes from the layout that was created with this player's CommentChoice.
    if (commentLayouts_[shown] != nullptr) comment_ = commentLayouts_[shown]->CreateNodeByName("comment");
    List(comment_, 32);
    List(Node(kTextFrame), 32);
  }
  if (versus_) {
    List(Node(kCircle), 1);
    List(Node(kFrameVs), 4);
    List(Node(kFrameGrade), 4);
    List(Node(data_.won ? kWin : kLose), 16);
    // kOffence through kGradeTec are the three label and grade pairs, indices 8 to 13.
    for (int32_t i = kOffence; i <= kGradeTec; ++i) List(Node(i), 16);
    if (data_.classAfter > data_.classBefore) List(Node(kClassUp), 16);
    if (data_.classAfter < data_.classBefore) List(Node(kClassDown), 16);
    if (data_.cardFlag) {
      List(Node(kFrameBp), 4);
      List(Node(kBp), 16);
      List(Node(kBpScore), 16);
    }
    return;
  }
  // The score form is shown only for a win in battle mode 0..2. Otherwise only the title and any
  // comment are listed.
  if (!data_.won || battleMode_ > 2) return;
  List(Node(kCircle), 1);
  List(Node(kFrame), 4);
  ReleaseHudObject(&flag_);
  if (characterLayouts_[shown] != nullptr) flag_ = characterLayouts_[shown]->CreateNodeByName("flag");
  List(flag_, 8);
  for (int32_t i = kVital; i <= kTotalScore; ++i) List(Node(i), 8);
}

void HudResultPart::UpdateFrame() {
  if (!active_) return;
  if (versus_) {
    // Battle points start counting after frame 79.
    if (frame_ > 79) values_[kResultPoints].Advance();
    const int32_t grades[3] = {data_.offenceGrade, data_.defenceGrade, data_.techniqueGrade};
    const int32_t nodes[3] = {kGradeOfc, kGradeDfc, kGradeTec};
    for (int32_t i = 0; i < 3; ++i) {
      // Grade 4 shows frame 0 and grade 0 shows frame 4.
      if (Node(nodes[i]) != nullptr) Node(nodes[i])->SetFrameInt(4 - grades[i]);
    }
    LayoutSetNumber(Node(kBpScore), static_cast<uint32_t>(values_[kResultPoints].current), 8, 8, false);
  } else {
    // The counters start staggered: vital at frame 70, time at 75, complete at 80, perfect at 85
    // and the total at 95.
    if (frame_ >= 70) values_[kResultVital].Advance();
    if (frame_ > 74) values_[kResultTime].Advance();
    if (frame_ >= 80) values_[kResultComplete].Advance();
    if (frame_ > 84) values_[kResultPerfect].Advance();
    if (frame_ > 94) values_[kResultTotal].Advance();
    const int32_t scoreNodes[4] = {kVitalScore, kTimeScore, kCompleteScore, kPerfectScore};
    for (int32_t i = 0; i < 4; ++i) {
      LayoutSetNumber(Node(scoreNodes[i]), static_cast<uint32_t>(values_[i].current), 6, 6, false);
    }
    LayoutSetNumber(Node(kTotalScore), static_cast<uint32_t>(values_[kResultTotal].current), 8, 8, false);
  }
  // frame_ stops at 0xFFFF, which keeps it from overflowing.
  if (frame_ < 0xFFFF) ++frame_;
  if (list_ != nullptr) list_->Update(updateMask_, kMatchAny);
}

void HudResultPart::Finish() {
  if (!active_) return;
  for (HudIntValue& value : values_) {
    // Every value jumps to its target, so the numbers written by the next UpdateFrame are the
    // final ones.
    value.current = value.from = value.target;
    value.elapsed = 0;
  }
  if (list_ == nullptr) return;
  // Nodes listed under masks 2 to 32 get frame 160, and the mask-1 circle has 4800 added to its
  // frame.
  list_->SetFrameInt(160, 2 | 4 | 8 | 16 | 32, kMatchAny);
  list_->AddFrameInt(4800, 1, kMatchAny);
}

void HudResultPart::Hide() {
  // Values and data_ are kept. Only the nodes made by Show are released, and the list is emptied.
  active_ = 0;
  ReleaseHudObject(&comment_);
  ReleaseHudObject(&flag_);
  if (list_ != nullptr) list_->Remove(0, kMatchAll);
}
