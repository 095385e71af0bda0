#pragma once
// What the movie scenes build to play one movie into textures: the movie player, the sample
// grabber callback that receives its pictures, the two frame textures in the movie texture
// list, and the movie's size and duration. The opening and the ending build it the same way;
// this is that way, once.
//
// Build is the whole set-up; a movie that is missing or cannot be decoded makes it fail with
// nothing left behind, so the scene can move on instead of waiting on a black screen. The end of
// the movie is reached when the position has reached the duration (the player never reports a
// position beyond it).
#include <cstdint>

#include "core/Result.h"
#include "graphics/2d/Draw2D.h"
#include "platform/media/MoviePlayer.h"

class RenderCore;
class SampleGrabberCallback;
class TextureList;

class MovieGraph {
 public:
  // The empty movie texture list is made here.
  MovieGraph();
  ~MovieGraph();
  MovieGraph(const MovieGraph&) = delete;
  MovieGraph& operator=(const MovieGraph&) = delete;

  // Releases any earlier graph, then opens the movie at the game path, makes the two frame
  // textures and installs the callback. 1 when built; 0 (and the reason in GetLastResult) when
  // the movie cannot be played or a texture cannot be made.
  int32_t Build(const char* path);
  // Stops the movie, deletes the callback and the player, and releases the frame textures.
  void Release();
  int32_t IsBuilt() const { return player_ != nullptr ? 1 : 0; }
  Result GetLastResult() const { return lastResult_; }

  // Null before a successful Build.
  platform::MoviePlayer* GetPlayer() const { return player_; }
  SampleGrabberCallback* GetCallback() const { return callback_; }
  TextureList* GetTextures() const { return textures_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  double GetDuration() const { return duration_; }

  // The movie volume from a level of 0..1: 2000 x log10(level) hundredths of a decibel
  // (truncated), silence at or below 0.00001; a level outside 0..1 leaves the volume as it is.
  void SetVolumeLevel(float level);
  // 1 when the position has come to the movie's end.
  int32_t HasReachedEnd(double position) const { return position >= duration_ ? 1 : 0; }

  // Records the newest picture (uploaded first) into the rectangle of the 2D screen at the top
  // of the frame (sort level 7, pass 12; the previous key is restored). The pictures are stored
  // bottom-up, so the texture runs from (0, 1) at the top left to (1, 0) at the bottom right.
  // With fillBlack the screen is first filled with opaque black. Nothing while the list is empty.
  void Draw(RenderCore& core, const Rect2D& rect, bool fillBlack);

 private:
  Result CreateFrameTextures();

  platform::MoviePlayer* player_ = nullptr;
  SampleGrabberCallback* callback_ = nullptr;
  TextureList* textures_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double duration_ = 0.0;
  Result lastResult_ = kOk;
};
