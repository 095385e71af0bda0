#pragma once
// What the screen shows in the frames between the end of one scene and the start of the next
// (a successor still loading, or one that loads only after its predecessor is gone).
#include <cstdint>

class SceneInterlude {
 public:
  SceneInterlude() = default;
  SceneInterlude(const SceneInterlude&) = delete;
  SceneInterlude& operator=(const SceneInterlude&) = delete;

  // When installed in the scene manager.
  virtual void Attach() = 0;
  // The first frame without a scene, and the frame a scene runs again.
  virtual void Begin() = 0;
  virtual void End() = 0;
  virtual void Render() = 0;
  virtual void Update() = 0;
  virtual ~SceneInterlude() = default;

 protected:
  virtual void DrawBackground() = 0;
};

// The installed interlude: an opaque black screen at the top of the frame.
class BlackInterlude : public SceneInterlude {
 public:
  void Attach() override {}
  void Begin() override {}
  void End() override {}
  void Render() override;
  void Update() override {}

 protected:
  void DrawBackground() override;
};
