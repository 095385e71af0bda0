#pragma once
// The table of scene factories by SceneId that the game module gives the scene manager, and the
// transitions and interlude the game installs in it.
#include <cstdint>

#include "scene/Scene.h"
#include "scene/SceneId.h"

class SceneManager;

// kSceneTableSize entries; an entry without a factory (ids 34 to 44, and scenes not yet part of
// the program) creates no scene.
const SceneFactory* GetSceneTable();

// Transitions 0 cut, 1 black, 2 white, 3 black with sound, 4 white with sound, and interlude 0
// (black). 1 when all six were installed; an object the manager refuses is deleted.
int32_t InstallSceneTransitions(SceneManager& manager);
