/*
 * Keeps one step observer and passes each named step to it, if set.
 */
#include "framework/ChainObserver.h"

namespace {

ChainObserver observer = nullptr;

}  // namespace

void SetChainObserver(ChainObserver newObserver) { observer = newObserver; }

void NoteChainStep(const char* step) {
  if (observer != nullptr) observer(step);
}
