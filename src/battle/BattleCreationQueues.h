#pragma once
// The GPU pools' deferred creation queues as the battle loader drives them: switched to deferred
// creation while the loader thread runs, then drained a slice per frame on the main thread.
#include "battle/BattleSystem.h"

DeferredCreationQueue* VertexBufferCreationQueue();
DeferredCreationQueue* IndexBufferCreationQueue();
DeferredCreationQueue* TextureCreationQueue();
