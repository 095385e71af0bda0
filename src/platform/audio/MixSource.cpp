/*
 * Keeps up to eight mix sources in a process-wide table behind one mutex. Attach, detach and the
 * renderer's mix all take that mutex, so a detach waits for any mix in progress, and the source is
 * not called once it returns.
 */
#include "platform/audio/MixSource.h"

#include <mutex>

namespace platform {

namespace {

constexpr int kPlaces = 8;

struct Sources {
  std::mutex mutex;
  MixSource* places[kPlaces] = {};
};

Sources& TheSources() {
  static Sources sources;
  return sources;
}

}  // namespace

bool AttachMixSource(MixSource* source) {
  Sources& sources = TheSources();
  std::lock_guard<std::mutex> lock(sources.mutex);
  // Attaching a source that is already attached succeeds without taking a second place.
  for (MixSource*& place : sources.places) {
    if (place == source) return true;
  }
  for (MixSource*& place : sources.places) {
    if (place == nullptr) {
      place = source;
      return true;
    }
  }
  // The table is full.
  return false;
}

void DetachMixSource(MixSource* source) {
  Sources& sources = TheSources();
  std::lock_guard<std::mutex> lock(sources.mutex);
  for (MixSource*& place : sources.places) {
    if (place == source) place = nullptr;
  }
}

void MixAttachedSources(float* left, float* right, uint32_t frames, uint32_t rate) {
  Sources& sources = TheSources();
  std::lock_guard<std::mutex> lock(sources.mutex);
  for (MixSource* place : sources.places) {
    if (place != nullptr) place->Mix(left, right, frames, rate);
  }
}

}  // namespace platform
