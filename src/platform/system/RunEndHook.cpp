/*
 * The hook and its one result live in file statics. SetRunEndHook arms them again, and FinishRun
 * runs the hook once, letting a nonzero result override the given status.
 */
#include "platform/system/RunEndHook.h"

namespace platform {
namespace {

RunEndHook installed = nullptr;
bool finished = false;
int verdict = 0;  // the hook's status; 0 none

}  // namespace

void SetRunEndHook(RunEndHook hook) {
  installed = hook;
  finished = false;
  verdict = 0;
}

int FinishRun(int status) {
  if (!finished) {
    finished = true;
    verdict = installed != nullptr ? installed() : 0;
  }
  // For example, a hook giving 0 with status 2 yields 2, while a hook giving 5 yields 5 on every
  // later call.
  return verdict != 0 ? verdict : status;
}

}  // namespace platform
