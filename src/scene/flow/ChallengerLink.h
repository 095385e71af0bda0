#pragma once
// The flow scenes' way into the challenger watcher (which lets a second player interrupt a game
// against the computer) and into the computer-challenger screen (the rival and secret
// announcements after a won battle). The operations are those of src/scene/challenger; a test
// may install its own in their place and Clear puts the real ones back.
#include <cstdint>

class TaskList;

struct ChallengerOperations {
  // The challenger watcher.
  void (*armDetect)() = nullptr;
  void (*disarmDetect)() = nullptr;
  int32_t (*isDetectArmed)() = nullptr;
  void (*stopNotify)() = nullptr;
  // The computer-challenger screen: 0 rival, 1 secret.
  void (*loadComScreen)(int32_t variant) = nullptr;
  int32_t (*isComScreenReady)() = nullptr;
  void (*showComScreen)(TaskList* updateGroup, TaskList* renderGroup) = nullptr;
  // 1 while the screen's update task exists.
  int32_t (*isComScreenRunning)() = nullptr;
  void (*releaseComScreen)() = nullptr;
};

class ChallengerLink {
 public:
  // Every operation of `operations` that is set replaces the installed one.
  static void Install(const ChallengerOperations& operations);
  // Back to the watcher's and the screen's own operations.
  static void Clear();

  static void ArmDetect();
  static void DisarmDetect();
  static int32_t IsDetectArmed();
  static void StopNotify();
  static void LoadComScreen(int32_t variant);
  static int32_t IsComScreenReady();
  static void ShowComScreen(TaskList* updateGroup, TaskList* renderGroup);
  static int32_t IsComScreenRunning();
  static void ReleaseComScreen();
};
