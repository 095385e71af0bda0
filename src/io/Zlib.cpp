#include "io/Zlib.h"

#include <cstdlib>

#include "core/Heap.h"

Result ZlibResultToCode(int zlibResult) {
  switch (zlibResult) {
    case Z_BUF_ERROR:
      return kErrOpenFailure;
    case Z_MEM_ERROR:
      return kErrOutOfMemory;
    case Z_DATA_ERROR:
      return kErrBadData;
    default:
      return kErrFailure;
  }
}

voidpf ZlibAlloc(voidpf /*opaque*/, uInt items, uInt size) {
  size_t bytes = static_cast<size_t>(items) * size;
  if (bytes == 0) bytes = 1;
  Heap& heap = Heap::Instance();
  if (!heap.IsReady()) return std::malloc(bytes);
  HeapHandle* handle = heap.Allocate(bytes, kHeapFirstFit, "zlib", -1);
  return handle != nullptr ? handle->pointer : nullptr;
}

void ZlibFree(voidpf /*opaque*/, voidpf block) {
  if (block == nullptr) return;
  Heap& heap = Heap::Instance();
  // Blocks inside the arena go back to the heap; the others were taken from the system before
  // the heap was configured.
  if (heap.Contains(block)) {
    heap.FreePointer(block);
  } else {
    std::free(block);
  }
}
