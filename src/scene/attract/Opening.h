#pragma once
// The opening movie of the attract loop, between the middleware logo and the title. The two
// opening movies play alternately; a start with credit leaves for the title (the plain title on
// the first frame, the white-entry title later). A movie that cannot be played is skipped: the
// screen moves on to the title at once instead of staying black.
#include <cstdint>

#include "scene/Scene.h"

class Opening : public Scene {
 public:
  static constexpr char kFirstMovie[] = "Game\\Movie\\vx4op.wmv";
  static constexpr char kSecondMovie[] = "Game\\Movie\\vx4op_F02.wmv";

  explicit Opening(const SceneFactoryRecord& record);

  const char* GetName() const override { return "Opening"; }
  void Start() override;
  void Stop() override { StopTasks(); }

  // The movie of this opening (set on its first update frame), null before.
  const char* GetMovie() const { return movie_; }
  // The next movie by the session's alternation word, which it flips.
  static const char* NextMovie();

 private:
  static void FirstFrame(Task** handle);
  static void PlaybackWatcher(Task** handle);
  void Leave(int32_t titleParam);

  const char* movie_ = nullptr;
};
