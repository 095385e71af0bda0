/*
 * Finds a named entry in a stage pack, turning away a null pack and a null or empty name before
 * the container's own search.
 */
#include "battle/stage/StagePack.h"

#include "io/EmbContainer.h"

int32_t StageFindPackEntry(const void* pack, uint32_t size, const char* name) {
  if (pack == nullptr || name == nullptr || name[0] == '\0') return -1;
  return EmbFindItem(pack, size, name);
}
