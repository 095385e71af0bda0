#pragma once
// The thanks page (scene 30): a player who reached the operator's win limit is thanked for 240
// frames, with his number of wins when the cabinet plays on a LAN; then the game-over screen
// (already requested and preloading) sends the sides still playing to the name entry.
#include <cstdint>

#include "io/FileRef.h"
#include "scene/closing/ClosingScene.h"

class RenderCore;
class TextureList;

// Rectangles (left, top, right, bottom) of the page's count in its own 2D screen.
struct ThanksCountLayout {
  float caption[4];
  float rightDigit[4];
  float digitStep;
};

class ThanksPage : public ClosingScene {
 public:
  static constexpr char kPagePath640[] = "Game\\Thanks\\thanks_640x480.emb";
  static constexpr char kPagePathWide[] = "Game\\Thanks\\thanks_1280x720.emb";
  // Texture pack entries.
  static constexpr int32_t kCaptionJapanese = 0;
  static constexpr int32_t kCaptionEnglish = 1;
  static constexpr int32_t kDigitStrip = 2;
  static constexpr int32_t kPicture = 3;
  static constexpr int32_t kFirstCue = 5;
  static constexpr int32_t kSecondCue = 6;
  static constexpr int32_t kSecondCueFrame = 140;  // counter value

  explicit ThanksPage(const SceneFactoryRecord& record);
  ~ThanksPage() override;

  const char* GetName() const override { return "ThanksPage"; }
  void Load() override;
  int32_t IsReady() override;
  void Start() override;
  void Unload() override;

  // The count layout of a page.
  static const ThanksCountLayout& CountLayout(int32_t wide);
  // The digits the page shows for a count, units first; the number of digits (at least 1).
  static int32_t CountDigits(int32_t count, int32_t digits[10]);

  int32_t GetWinCount() const { return winCount_; }
  int32_t GetShowCount() const { return showCount_; }
  int32_t GetWide() const { return wide_; }
  int32_t GetCaptionLanguage() const { return captionLanguage_; }
  const TextureList* GetTextures() const { return textures_; }

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  void Update(TaskHandle* handle);
  void Render();
  void DrawCount(RenderCore& core) const;

  int32_t showCount_ = 0;
  int32_t winCount_;
  int32_t wide_ = 1;
  int32_t captionLanguage_ = 0;
  FileRef page_;
  TextureList* textures_ = nullptr;
  int32_t pageDone_ = 0;
};
