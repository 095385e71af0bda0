#pragma once
// The operator's test menu: the page on screen and a working copy of the settings. A page's
// update names the next page; going to a page with a higher id opens it, going to a lower one
// first copies the working settings into the cabinet's record and saves it, so the settings are
// stored whenever the operator steps back towards the main menu. Keys are player 1's cabinet
// switches: TEST moves down, SERVICE selects or changes, so a cabinet with only those two
// buttons can be set up.
#include <cstdint>

#include "arcade/bookkeeping/ConfigRecord.h"

class TestPage;
class TestScreen;
class TestSound;
class TestNetworkService;
class TestMenu;

// What the menu draws and plays with.
struct TestMenuServices {
  TestScreen* screen = nullptr;
  TestSound* sound = nullptr;
  TestNetworkService* network = nullptr;
};

class TestMenu {
 public:
  // Prepares the screen and, when no menu runs yet, makes one over a copy of the settings (the
  // record stays the one saved when a page is left downwards) and opens TEST MODE.
  // *holder keeps the menu; nothing is made without all three services.
  static void Start(TestMenu** holder, const TestMenuServices& services, ConfigRecord& config);

  ~TestMenu();
  TestMenu(const TestMenu&) = delete;
  TestMenu& operator=(const TestMenu&) = delete;

  // Once a frame: 1 when the test menu ends, else 0.
  int32_t Update();
  // Makes the page of the id and deletes the one shown; an unknown id only deletes it.
  void OpenPage(int32_t id);

  ConfigRecord& Working() { return working_; }
  TestScreen& Screen() { return *services_.screen; }
  TestSound& Sound() { return *services_.sound; }
  TestNetworkService& Network() { return *services_.network; }
  const TestPage* Page() const { return page_; }

 private:
  TestMenu(const TestMenuServices& services, ConfigRecord& stored);
  TestPage* MakePage(int32_t id, int32_t from);
  void SaveSettings();

  TestMenuServices services_;
  ConfigRecord& stored_;
  ConfigRecord working_;
  TestPage* page_ = nullptr;
};
