#pragma once
// The opening movie of the attract loop, between the middleware logo and the title. The two
// opening movies play alternately, with their sound through the game's output at the attract
// volume; the title follows when the movie's position has reached its duration. A start with
// credit leaves for the title (the plain title on the first frame, the white-entry title later).
// A movie that cannot be played is skipped: the screen moves on to the title at once instead of
// staying black.
#include <cstdint>

#include "scene/Scene.h"
#include "scene/movie/MovieGraph.h"

class RenderCore;

class Opening : public Scene {
 public:
  static constexpr char kFirstMovie[] = "Game\\Movie\\vx4op.wmv";
  static constexpr char kSecondMovie[] = "Game\\Movie\\vx4op_F02.wmv";

  explicit Opening(const SceneFactoryRecord& record);
  ~Opening() override;

  const char* GetName() const override { return "Opening"; }
  void Start() override;
  void Stop() override { StopTasks(); }

  // The movie of this opening (set on its first update frame), null before.
  const char* GetMovie() const { return movie_; }
  const MovieGraph& GetGraph() const { return graph_; }
  // The next movie by the session's alternation word, which it flips.
  static const char* NextMovie();
  // The movie's level: the music volume scaled by the ADVERTISE SOUND setting (0 silent,
  // 1 full, 2 half).
  static float VolumeLevel(float bgmVolume, int32_t advertiseSound);

 private:
  static void FirstFrame(TaskHandle* handle);
  static void PlaybackWatcher(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  static Opening* From(TaskHandle* handle);
  void Play();
  void Leave(int32_t titleParam);
  void Draw(RenderCore& core);

  const char* movie_ = nullptr;
  MovieGraph graph_;
};
