#pragma once
// The result screen after a decided match. Outside a human versus battle it counts up the shown
// player's bonus scores and their total; in a human versus battle it shows win or lose, the
// grades, the battle points counting from old to new and the class change. Both forms show a
// comment of the shown player.
#include <cstdint>

#include "battle/HudResult.h"
#include "battle/hud/HudPart.h"
#include "battle/hud/HudResourceTable.h"
#include "battle/hud/HudValue.h"

class HudLayout;
class LayoutNode;

enum HudResultValue : int32_t {
  kResultVital = 0,
  kResultTime = 1,
  kResultComplete = 2,
  kResultPerfect = 3,
  kResultTotal = 4,
  kResultPoints = 5,
  kResultValueCount = 6,
};

class HudResultPart final : public HudPart, public HudResult {
 public:
  HudResultPart();
  ~HudResultPart() override;

  void Show(const HudResultData* data) override;
  void Finish();
  void Hide() override;

  int32_t IsActive() const { return active_; }
  int32_t GetFrame() const { return frame_; }
  const HudIntValue& GetValue(int32_t i) const { return values_[i]; }
  LayoutNode* FindNode(const char* name) const;
  // The comment choice of a player for the comment layout.
  static HudCommentChoice CommentChoice(const BattleSetup& setup, int32_t player, bool versus);

 protected:
  void LoadPart(const BattleSetup* setup) override;
  void StartPart(const RoundStartInfo*) override {}
  void UnloadPart() override;
  void UpdateFrame() override;

 private:
  void List(LayoutNode* node, uint32_t mask);
  LayoutNode* Node(int32_t i) const { return nodes_[i]; }

  int32_t players_ = 0;
  int32_t versus_ = 0;
  int32_t battleMode_ = 0;
  int32_t frame_ = 0;
  int32_t active_ = 0;
  HudResultData data_ = {};
  HudIntValue values_[kResultValueCount];
  HudLayout* layout_ = nullptr;
  HudLayout* characterLayouts_[2] = {};
  HudLayout* commentLayouts_[2] = {};
  static constexpr int32_t kNodeCount = 29;
  LayoutNode* nodes_[kNodeCount] = {};
  LayoutNode* comment_ = nullptr;
  LayoutNode* flag_ = nullptr;
};
