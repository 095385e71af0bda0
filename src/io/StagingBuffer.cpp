/*
 * Both are function statics, made on first call and shared by every caller.
 */
#include "io/StagingBuffer.h"

uint8_t* StagingBlock() {
  static uint8_t block[kStagingSize];
  return block;
}

platform::CriticalSection& StagingLock() {
  static platform::CriticalSection lock;
  return lock;
}
