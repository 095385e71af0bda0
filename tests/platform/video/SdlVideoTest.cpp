/*
 * Starts video headless, checks that SDL chose its offscreen driver, and opens a game window. The
 * window must be a hidden OpenGL window with the given title, and its zero size is raised to 1x1.
 * The window is destroyed before video is stopped.
 */
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include "platform/system/LaunchSettings.h"
#include "platform/video/SdlVideo.h"

TEST(SdlVideo, HeadlessStartUsesTheOffscreenDriverAndMakesAHiddenGlWindow) {
  platform::Settings().headless = true;
  ASSERT_TRUE(platform::StartVideo());
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");

  const uintptr_t handle = platform::CreateGameWindow("Vorlax 4", 0, 0);
  ASSERT_NE(handle, 0u);
  SDL_Window* window = platform::SdlWindowOf(handle);
  const uint32_t flags = SDL_GetWindowFlags(window);
  EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Vorlax 4");
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 1);  // a zero size is raised to 1
  EXPECT_EQ(h, 1);

  platform::DestroyGameWindow(handle);
  platform::StopVideo();
}
