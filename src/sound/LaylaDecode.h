#pragma once
// The LAYLA bit-stream decoder: a back-to-front LZ code read as a big-endian bit string running
// backwards from the stream's end, producing its output from the last byte towards the first.
// Codes: flag 0 and 8 bits give a literal; flag 1, a 13-bit offset o and a length code copy L
// bytes downwards, the byte at p coming from p + o + 3.
//
// When the output starts at or above the source (decoding in place over the compressed bytes),
// a guard stops decoding before the output would overwrite bytes not yet read. Reads never go
// below source, and copies never come from above the output's end.
#include <cstdint>

// Returns outputSize on success; 0 when outputSize is 0, the guard stops it, or the stream is
// cut short or names bytes outside the output; -1 in verify mode when a literal differs from the
// byte already in the output (verify mode compares literals instead of writing them).
int64_t LaylaDecode(const uint8_t* source, const uint8_t* streamEnd, uint8_t* output,
                    uint32_t outputSize, bool verify = false);
