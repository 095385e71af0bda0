/*
 * Supplies the environment a battle gets when no game module installs one: a single static object
 * whose queries give fixed answers and whose setters and notifications do nothing.
 */
#include "battle/BattleEnvironment.h"

namespace {

class StandaloneEnvironment final : public BattleEnvironment {
 public:
  int32_t IsLanSession() override { return 0; }
  int32_t GetGameMode() override { return 0; }
  int32_t GetLocalSide() override { return 0; }
  int32_t GetPlayerSide(int32_t player) override { return player; }
  int32_t GetSideCount(int32_t) override { return 0; }
  int32_t GetRatingThreshold(int32_t, int32_t) override { return 0; }
  void StoreMatchResult(const BattleRecord&) override {}
  int32_t IsSkipDisabled() override { return 0; }
  // Every side reads as idle, and every continue state reads as declined.
  int32_t GetEntryState(int32_t) override { return kEntryIdle; }
  int32_t GetContinueState(int32_t) override { return kContinueDeclined; }
  int32_t GetContinueFrames(int32_t) override { return 0; }
  void SetSideOpen(int32_t, int32_t) override {}
  // Always reports no change, so callers that act only on a changed state do nothing.
  int32_t SetEntryState(int32_t, int32_t) override { return 0; }
  void ContinuePlay(int32_t) override {}
  void OfferContinue(int32_t) override {}
  void EndContinue(int32_t) override {}
  void NotifyContinueEnded(int32_t) override {}
  void NotifyGameOver(int32_t) override {}
  void NotifyRestart() override {}
  void NotifyVersusResult(int32_t, int32_t, int32_t) override {}
  // Returns null, the interface's answer when no overlay can be made, so a standalone battle has
  // no fade overlay.
  BattleFadeOverlay* CreateFadeOverlay() override { return nullptr; }
};

}  // namespace

BattleEnvironment* BattleEnvironment::Standalone() {
  static StandaloneEnvironment environment;
  return &environment;
}
