#pragma once
// The picture behind the game-over and result screens: one texture from "game_over.emb", drawn
// centred over opaque black on the 2D screen of the session's picture set.
#include <cstdint>

#include "io/FileRef.h"

class RenderCore;
class TextureList;

class GameOverBackdrop {
 public:
  static constexpr char kPackPath[] = "Game\\GameOver\\game_over.emb";

  GameOverBackdrop() = default;
  ~GameOverBackdrop() { Release(); }
  GameOverBackdrop(const GameOverBackdrop&) = delete;
  GameOverBackdrop& operator=(const GameOverBackdrop&) = delete;

  // Requests the pack (read at once when synchronous is set, else by the loader thread).
  void Load(int32_t synchronous = 0);
  // 1 once the pack is loaded and its texture list made.
  int32_t IsLoaded();
  // True when the pack could not be read or made into a texture list (IsLoaded never gives 1).
  bool HasFailed() const;
  // screenMode 2 draws on the 640 x 480 screen, any other on 1280 x 720; the earlier screen size
  // is restored afterwards.
  void Draw(RenderCore& core, int32_t screenMode) const;
  void Release();

  TextureList* GetTextures() const { return textures_; }

 private:
  FileRef pack_;
  TextureList* textures_ = nullptr;
  int32_t loaded_ = 0;
  int32_t listFailed_ = 0;
};
