#pragma once
// The audio kit's process-wide parts: its file system, the stream buffers that streamed voices
// take their rings from, and the per-frame update that moves voices, streams and archive mounts
// on. The kit's objects (renderer, CPK managers) register themselves here for the update.
#include <cstdint>

namespace platform {

class CriHeap;
class CriSrBasic;
class CriFsManagerCpk;

// The kit's file system: counted start and stop.
int32_t CriFsInitialize();
void CriFsFinalize();
bool CriFsIsInitialized();

// Rings for streamed voices carved out of one block of the kit heap.
class CriStreamBuffers {
 public:
  static constexpr uint32_t kSlots = 16;
  // Error word 0, or -3 when the heap has no block of that size.
  static int32_t Create(CriHeap* heap, uint32_t size);
  static void Finalize();
  // A free ring, or null when all are in use.
  static uint8_t* Take();
  static void Give(uint8_t* ring);
  static uint32_t GetSlotSize();
};

// Every idle pass: streams read, voices that have ended are freed, mounts step. Returns the
// error word.
int32_t CriKitUpdate();

void RegisterRenderer(CriSrBasic* renderer);
void UnregisterRenderer(CriSrBasic* renderer);
void RegisterCpkManager(CriFsManagerCpk* manager);
void UnregisterCpkManager(CriFsManagerCpk* manager);

}  // namespace platform
