#pragma once
// The one 512 KiB staging block through which every file decompression and compression sniff
// reads its input. Its lock serialises those steps across threads, one step at a time.
#include <cstdint>

#include "platform/system/CriticalSection.h"

constexpr uint32_t kStagingSize = 0x80000;

uint8_t* StagingBlock();
platform::CriticalSection& StagingLock();
