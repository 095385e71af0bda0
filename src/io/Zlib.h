#pragma once
// The glue between zlib and the system: result codes and allocators for zlib's stream states.
#include <zlib.h>

#include "core/Result.h"

// -5 (no progress) -> 0x81000000, -4 (memory) -> 0x80000003, -3 (data) -> 0x80000002, other
// failures -> 0x80000000.
Result ZlibResultToCode(int zlibResult);
// zlib's allocator: a heap block of items * size bytes, or a system block before the heap is
// configured; null when none can be had.
voidpf ZlibAlloc(voidpf opaque, uInt items, uInt size);
void ZlibFree(voidpf opaque, voidpf block);
