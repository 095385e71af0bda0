#pragma once
// The listener of the player entry state: every report of the game passes through it to the
// arcade event handler. Scene-kind reports end the sides' pending states first; the name entry
// and the game over are held on screen for a while before the side moves on.
#include <cstdint>

#include "arcade/ArcadeEventHandler.h"
#include "scene/SceneKind.h"

class ArcadeBridge {
 public:
  static constexpr int32_t kNameEntryHold = 120;
  static constexpr int32_t kGameOverHold = 240;

  // A handler given stays owned by the caller; without one the bridge uses its own.
  explicit ArcadeBridge(ArcadeEventHandler* handler = nullptr)
      : handler_(handler != nullptr ? handler : &ownHandler_) {}
  virtual ~ArcadeBridge() = default;
  ArcadeBridge(const ArcadeBridge&) = delete;
  ArcadeBridge& operator=(const ArcadeBridge&) = delete;

  virtual void Tick();
  // Slots 1 + 2 x kind and 2 + 2 x kind of the scene kinds.
  virtual void EnterSceneKind(SceneKind kind);
  virtual void LeaveSceneKind(SceneKind kind);
  virtual int32_t ContinueTick(int32_t side);
  // 1 on the frame the finished name has been shown long enough.
  virtual int32_t NameEntryDone(int32_t side);
  // 1 on the frame the game over has been shown long enough while another side plays.
  virtual int32_t GameOverDone(int32_t side);
  virtual void PlayStarted(int32_t side);
  virtual void PlayContinued(int32_t side);
  virtual void ContinueOffered(int32_t side);
  virtual void ContinueOfferEnded(int32_t side);
  virtual void NameEntryStart(int32_t side);
  virtual void NameEntryEnd(int32_t side);
  virtual void GameOverStart(int32_t side);
  virtual void GameOverEnd(int32_t side);
  virtual void CharacterUsed(const CharacterUse& use);
  virtual Bookkeeping& GetBookkeeping();
  virtual void AddVersusResult(const VersusResult& result);

  ArcadeEventHandler* GetHandler() const { return handler_; }
  int32_t GetNameEntryHold(int32_t side) const { return nameEntryHold_[side == 1 ? 1 : 0]; }
  int32_t GetGameOverHold(int32_t side) const { return gameOverHold_[side == 1 ? 1 : 0]; }

 private:
  // Ends every side's continue offer, name entry or game over, then sets the state and the
  // open flag of every side.
  void ResetSides(int32_t state, int32_t open);

  ArcadeEventHandler ownHandler_;
  ArcadeEventHandler* handler_;
  int32_t nameEntryHold_[2] = {0, 0};
  int32_t gameOverHold_[2] = {0, 0};
};
