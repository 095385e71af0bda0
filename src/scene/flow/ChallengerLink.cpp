/*
 * Forwards the flow scenes' challenger calls through a table of function pointers. The table
 * starts filled with the challenger watcher's functions and the computer-challenger screen's
 * functions. Install overwrites only the entries a caller sets, and Clear rebuilds the whole
 * table. Each forwarding call checks its entry for null first. When the entry is null, the call
 * does nothing or returns a fixed answer: not armed, screen ready, or screen not running.
 */
#include "scene/flow/ChallengerLink.h"

#include "scene/challenger/ChallengerDetect.h"
#include "scene/challenger/ComIntrusion.h"
#include "scene/challenger/IntrusionNotice.h"

namespace {

// The table entry takes a function that returns nothing, so this wrapper calls LoadComIntrusion
// and discards any result.
void LoadComScreenAsync(int32_t variant) { LoadComIntrusion(variant); }

ChallengerOperations RealOperations() {
  ChallengerOperations operations;
  operations.armDetect = &ArmIntrusionDetect;
  operations.disarmDetect = &DisarmIntrusionDetect;
  operations.isDetectArmed = &IsIntrusionDetectArmed;
  operations.stopNotify = &StopIntrusionNotify;
  operations.loadComScreen = &LoadComScreenAsync;
  operations.isComScreenReady = &ComIntrusionReady;
  operations.showComScreen = &ShowComIntrusion;
  operations.isComScreenRunning = &IsComIntrusionRunning;
  operations.releaseComScreen = &ReleaseComIntrusion;
  return operations;
}

// Filled during static initialisation. In this file, Install and Clear are the only writers.
ChallengerOperations gOperations = RealOperations();

// A null entry in the given table leaves the installed one in place, so a partial table overrides
// only what it sets. Only Clear can bring back an entry that was overridden.
template <typename Function>
void Take(Function* installed, Function given) {
  if (given != nullptr) *installed = given;
}

}  // namespace

void ChallengerLink::Install(const ChallengerOperations& operations) {
  Take(&gOperations.armDetect, operations.armDetect);
  Take(&gOperations.disarmDetect, operations.disarmDetect);
  Take(&gOperations.isDetectArmed, operations.isDetectArmed);
  Take(&gOperations.stopNotify, operations.stopNotify);
  Take(&gOperations.loadComScreen, operations.loadComScreen);
  Take(&gOperations.isComScreenReady, operations.isComScreenReady);
  Take(&gOperations.showComScreen, operations.showComScreen);
  Take(&gOperations.isComScreenRunning, operations.isComScreenRunning);
  Take(&gOperations.releaseComScreen, operations.releaseComScreen);
}

void ChallengerLink::Clear() { gOperations = RealOperations(); }

void ChallengerLink::ArmDetect() {
  if (gOperations.armDetect != nullptr) gOperations.armDetect();
}

void ChallengerLink::DisarmDetect() {
  if (gOperations.disarmDetect != nullptr) gOperations.disarmDetect();
}

int32_t ChallengerLink::IsDetectArmed() {
  return gOperations.isDetectArmed != nullptr ? gOperations.isDetectArmed() : 0;
}

void ChallengerLink::StopNotify() {
  if (gOperations.stopNotify != nullptr) gOperations.stopNotify();
}

void ChallengerLink::LoadComScreen(int32_t variant) {
  if (gOperations.loadComScreen != nullptr) gOperations.loadComScreen(variant);
}

int32_t ChallengerLink::IsComScreenReady() {
  // With no entry the screen counts as ready, so a caller waiting for it cannot stall.
  return gOperations.isComScreenReady != nullptr ? gOperations.isComScreenReady() : 1;
}

void ChallengerLink::ShowComScreen(TaskList* updateGroup, TaskList* renderGroup) {
  if (gOperations.showComScreen != nullptr) gOperations.showComScreen(updateGroup, renderGroup);
}

int32_t ChallengerLink::IsComScreenRunning() {
  return gOperations.isComScreenRunning != nullptr ? gOperations.isComScreenRunning() : 0;
}

void ChallengerLink::ReleaseComScreen() {
  if (gOperations.releaseComScreen != nullptr) gOperations.releaseComScreen();
}
