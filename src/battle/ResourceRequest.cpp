/*
 * Builds a request of the given kind over default common words.
 */
#include "battle/ResourceRequest.h"

#include "core/Fixed.h"

ResourceRequest::ResourceRequest(int32_t kind)
    : words{kind, 2, FixedFromInt(99), 1, 1, -1, 2, 3, 6, 0, 0, 1, 0} {}
