#include "io/Zlib.h"

#include <cstdlib>

#include "io/DataBlocks.h"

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
  const size_t bytes = static_cast<size_t>(items) * size;
  // zlib keeps only the pointer, so its blocks are plain system blocks until the heap is set up.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void ZlibFree(voidpf /*opaque*/, voidpf block) { std::free(block); }
