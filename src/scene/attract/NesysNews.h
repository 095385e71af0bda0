#pragma once
// The news screen of the attract loop: the newest news picture downloaded from the network
// service, shown for 580 frames between the ranking pages and the maker logo. Without the
// service online or without a news file the screen is skipped without a frame of its own.
#include <cstdint>

#include "io/File.h"
#include "platform/video/Device.h"
#include "scene/Scene.h"

class TextureList;

class NesysNews : public Scene {
 public:
  static constexpr int32_t kShownFrames = 580;

  explicit NesysNews(const SceneFactoryRecord& record);
  ~NesysNews() override;

  const char* GetName() const override { return "NesysNews"; }
  // Reads the newest news file at once on this thread (a path outside the content folder is
  // not read, and stderr says so).
  void Load() override;
  // A picture the platform decoder cannot read leaves the screen without a picture (black).
  int32_t IsReady() override;
  void Start() override;
  void Stop() override { StopTasks(); }
  void Unload() override;

  bool HasFile() const { return hasFile_; }
  TextureList* GetPicture() const { return picture_; }

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  void Draw() const;

  File file_;
  bool hasFile_ = false;
  bool ready_ = false;
  platform::ObjectId texture_ = 0;
  TextureList* picture_ = nullptr;
};
