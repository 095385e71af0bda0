#pragma once
// Full-screen transitions between scenes: a cover drawn over everything the scenes drew, whose
// strength alpha (0 picture visible, 1 fully covered) the scene manager moves each frame. The
// five installed kinds differ in the colour they draw and in whether they fade the sound with
// the picture.
#include <cstdint>

class SceneTransition {
 public:
  SceneTransition() = default;
  SceneTransition(const SceneTransition&) = delete;
  SceneTransition& operator=(const SceneTransition&) = delete;

  // At the start of each fade: the sound back to full volume.
  virtual void Begin();
  // Draws the cover of strength alpha at the top of the frame.
  virtual void Draw(float alpha);
  // Once per frame while fading.
  virtual void Update(float alpha);
  virtual ~SceneTransition() = default;

 protected:
  virtual void ResetVolume();
  virtual void DrawColour(float alpha) = 0;
  virtual void FadeVolume(float alpha) = 0;

  // One full-screen quad from transparent black (white) toward opaque black (white) by alpha.
  static void DrawBlack(float alpha);
  static void DrawWhite(float alpha);
};

// 0: a cut, nothing drawn.
class CutTransition : public SceneTransition {
 protected:
  void DrawColour(float alpha) override;
  void FadeVolume(float alpha) override;
};

// 1: black.
class FadeBlackTransition : public SceneTransition {
 protected:
  void DrawColour(float alpha) override;
  void FadeVolume(float alpha) override;
};

// 2: white.
class FadeWhiteTransition : public SceneTransition {
 protected:
  void DrawColour(float alpha) override;
  void FadeVolume(float alpha) override;
};

// 3: black, the sound fading with the picture (volume 1 - alpha).
class FadeBlackSoundTransition : public SceneTransition {
 protected:
  void DrawColour(float alpha) override;
  void FadeVolume(float alpha) override;
};

// 4: white, the sound fading with the picture.
class FadeWhiteSoundTransition : public SceneTransition {
 protected:
  void DrawColour(float alpha) override;
  void FadeVolume(float alpha) override;
};
