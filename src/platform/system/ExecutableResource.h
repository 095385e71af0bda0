#pragma once
// Resources the program carries with it (textures and sounds of the cabinet's own screens). They
// ship as files beside the executable, "resources\<type>\<name>" with the extension of the type
// (".dds" for "AS_TEXTURE", ".wav" for "AS_SOUND", ".bin" otherwise), read once on first use and
// kept until the program ends, so a locked resource stays valid for the program's life.
#include <cstdint>

namespace platform {

// The resource's bytes and size, or null (size 0) when there is no such resource.
const void* LockResource(const char* name, const char* type, uint32_t* size);
// Forgets every loaded resource (program end and tests; pointers handed out become invalid).
void ReleaseResources();

}  // namespace platform
