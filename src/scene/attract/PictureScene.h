#pragma once
// The pattern of the screens that show one full-screen picture: the picture pack is requested in
// Load, turned into a texture list in IsReady, drawn by the render task and released in Unload.
// The pack is an "#EMB" texture pack whose first texture is the picture.
#include <cstdint>

#include "io/FileRef.h"
#include "scene/Scene.h"
#include "scene/SceneFailure.h"

class TextureList;

class PictureScene : public Scene {
 public:
  // The picture of each screen mode: 640 x 480 (screen mode 2) and the wide one.
  PictureScene(const SceneFactoryRecord& record, const char* path640, const char* pathWide);
  ~PictureScene() override;

  // Requests the picture of the session's screen mode (flags 0).
  void Load() override;
  // 0 until the file has loaded; a file that fails stops the game on the error screen naming it
  // (the scene never becomes ready). A pack that loads but cannot be read leaves no picture
  // (nothing is drawn) and the scene is ready.
  int32_t IsReady() override;
  void Stop() override { StopTasks(); }
  // Releases the texture list, then the file.
  void Unload() override;

  TextureList* GetPicture() const { return picture_; }
  const char* GetPath() const { return path_; }

 protected:
  // The picture over the whole 2D screen at the sort level, linear filtering; nothing without a
  // picture or outside a frame's recording.
  void DrawPicture(uint32_t level) const;

 private:
  const char* path_;
  FileRef file_;
  SceneFailureWatch failure_;
  TextureList* picture_ = nullptr;
  int32_t ready_ = 0;
};

// The first texture of the list over the 2D screen (sort key: level, layer 0, pass 12, depth 0),
// linear filtering and clamped addressing, set back to point filtering and wrapping afterwards.
void DrawScreenPicture(const TextureList* picture, uint32_t level);
