/*
 * Converts single 4 x 4 blocks of DXT1, DXT3 and DXT5 between their bytes and sixteen ARGB words
 * in row order. The colour half holds two 565 end points and 2-bit indices into a palette built by
 * ColorPalette. Decoding and encoding share that palette, so the encoder picks its indices against
 * exactly the colours the decoder will produce. DXT3 puts a 4-bit alpha per pixel in the first 8
 * bytes; DXT5 puts two alpha end points there with 3-bit indices into AlphaPalette. All multi-byte
 * values are little-endian.
 */
#include "platform/image/DxtBlocks.h"

#include "platform/video/Device.h"

namespace platform {

namespace {

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// Rounds each 8-bit channel to the nearest 5- or 6-bit value: red 255 gives (7905 + 127) / 255 =
// 31, and red 128 gives 4095 / 255 = 16.
uint16_t To565(uint32_t argb) {
  const uint32_t r = (Channel(argb, 16) * 31 + 127) / 255;
  const uint32_t g = (Channel(argb, 8) * 63 + 127) / 255;
  const uint32_t b = (Channel(argb, 0) * 31 + 127) / 255;
  return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// Widens back to 8 bits with rounding, so 31 gives 255 and 0 gives 0; alpha is always 255.
uint32_t From565(uint16_t color) {
  const uint32_t r = (color >> 11) & 31;
  const uint32_t g = (color >> 5) & 63;
  const uint32_t b = color & 31;
  return Argb(255, (r * 255 + 15) / 31, (g * 255 + 31) / 63, (b * 255 + 15) / 31);
}

// a * (n - k) + b * k, divided by n, per colour channel.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t k, uint32_t n) {
  // Only R, G and B are mixed; the result is always opaque. For example, channels 255 and 0 with k
  // = 1, n = 3 give 510 / 3 = 170.
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    out |= ((Channel(a, shift) * (n - k) + Channel(b, shift) * k) / n) << shift;
  }
  return out;
}

uint16_t LoadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void StoreU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// The four colours of a colour block; three plus transparent black in DXT1's second mode.
void ColorPalette(const uint8_t* block, bool allowTransparent, uint32_t palette[4]) {
  const uint16_t c0 = LoadU16(block);
  const uint16_t c1 = LoadU16(block + 2);
  palette[0] = From565(c0);
  palette[1] = From565(c1);
  // The comparison is on the raw 565 words. Without allowTransparent (the colour half of DXT3 and
  // DXT5), four-colour mode is used even when c0 <= c1.
  if (c0 > c1 || !allowTransparent) {
    palette[2] = Mix(palette[0], palette[1], 1, 3);
    palette[3] = Mix(palette[0], palette[1], 2, 3);
  } else {
    palette[2] = Mix(palette[0], palette[1], 1, 2);
    // ARGB word 0, which is transparent black.
    palette[3] = 0;
  }
}

void DecodeColors(const uint8_t* block, bool allowTransparent, uint32_t pixels[16]) {
  uint32_t palette[4];
  ColorPalette(block, allowTransparent, palette);
  // Two bits per pixel, pixel 0 in the lowest bits. Byte 7 is widened first so that shifting it by
  // 24 stays unsigned.
  const uint32_t indices = block[4] | block[5] << 8 | block[6] << 16 | uint32_t{block[7]} << 24;
  for (int i = 0; i < 16; ++i) pixels[i] = palette[(indices >> (2 * i)) & 3];
}

void AlphaPalette(uint8_t a0, uint8_t a1, uint32_t palette[8]) {
  palette[0] = a0;
  palette[1] = a1;
  // For example, a0 = 210 and a1 = 0 give palette[2] = 210 * 6 / 7 = 180. The other mode has four
  // steps plus fixed 0 and 255.
  if (a0 > a1) {
    for (uint32_t k = 1; k <= 6; ++k) palette[1 + k] = (a0 * (7 - k) + a1 * k) / 7;
  } else {
    for (uint32_t k = 1; k <= 4; ++k) palette[1 + k] = (a0 * (5 - k) + a1 * k) / 5;
    palette[6] = 0;
    palette[7] = 255;
  }
}

// Squared RGB distance; alpha is ignored.
uint32_t Distance(uint32_t a, uint32_t b) {
  uint32_t sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>(Channel(a, shift)) - static_cast<int>(Channel(b, shift));
    sum += static_cast<uint32_t>(d * d);
  }
  return sum;
}

uint32_t Brightness(uint32_t argb) {
  // Weighs green 4, red 2 and blue 1, for a range of 0 to 1785.
  return Channel(argb, 16) * 2 + Channel(argb, 8) * 4 + Channel(argb, 0);
}

// A colour block; with `punchThrough` pixels whose alpha is below 128 become transparent.
void EncodeColors(const uint32_t pixels[16], bool punchThrough, uint8_t* block) {
  // If every pixel is transparent, both end points stay 0. Then c0 == c1, no swap is made, and
  // every index becomes 3.
  bool transparent = false;
  uint32_t low = 0xFFFFFFFFu, high = 0;
  uint32_t darkest = 0, brightest = 0;
  for (int i = 0; i < 16; ++i) {
    if (punchThrough && Channel(pixels[i], 24) < 128) {
      transparent = true;
      continue;
    }
    const uint32_t level = Brightness(pixels[i]);
    if (level < low) {
      low = level;
      darkest = pixels[i];
    }
    // The `>=` test against a starting value of 0 lets the first opaque pixel set brightest, even
    // when it is black.
    if (level >= high) {
      high = level;
      brightest = pixels[i];
    }
  }
  uint16_t c0 = To565(brightest);
  uint16_t c1 = To565(darkest);
  // Four colours need c0 > c1; three colours and transparency need c0 <= c1.
  if (transparent ? c0 > c1 : c0 < c1) {
    const uint16_t swap = c0;
    c0 = c1;
    c1 = swap;
  }
  StoreU16(block, c0);
  StoreU16(block + 2, c1);
  uint32_t palette[4];
  ColorPalette(block, punchThrough, palette);
  // 3 keeps opaque pixels from picking the transparent entry.
  const uint32_t usable = (c0 > c1 || !punchThrough) ? 4 : 3;
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t best = 0;
    if (transparent && Channel(pixels[i], 24) < 128) {
      best = 3;
    } else {
      // A strict `<` means ties keep the lower index.
      for (uint32_t k = 1; k < usable; ++k) {
        if (Distance(pixels[i], palette[k]) < Distance(pixels[i], palette[best])) best = k;
      }
    }
    indices |= best << (2 * i);
  }
  for (int i = 0; i < 4; ++i) block[4 + i] = static_cast<uint8_t>(indices >> (8 * i));
}

void EncodeInterpolatedAlpha(const uint32_t pixels[16], uint8_t* block) {
  // a0 ends as the largest alpha and a1 as the smallest, so a0 >= a1. When all alphas are equal,
  // the six-value mode is used, whose step entries all equal that alpha, so the value is still
  // exact.
  uint8_t a0 = 0, a1 = 255;
  for (int i = 0; i < 16; ++i) {
    const uint8_t alpha = static_cast<uint8_t>(Channel(pixels[i], 24));
    if (alpha > a0) a0 = alpha;
    if (alpha < a1) a1 = alpha;
  }
  block[0] = a0;
  block[1] = a1;
  uint32_t palette[8];
  AlphaPalette(a0, a1, palette);
  uint64_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    const int alpha = static_cast<int>(Channel(pixels[i], 24));
    uint32_t best = 0;
    // The search covers all eight entries, including the fixed 0 and 255 of the six-value mode.
    for (uint32_t k = 1; k < 8; ++k) {
      const int d = alpha - static_cast<int>(palette[k]);
      const int e = alpha - static_cast<int>(palette[best]);
      if (d * d < e * e) best = k;
    }
    // 16 pixels of 3 bits make 48 bits, more than a 32-bit word holds.
    indices |= uint64_t{best} << (3 * i);
  }
  for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
}

}  // namespace

uint32_t DxtBlockBytes(uint32_t format) {
  if (format == kFmtDxt1) return 8;
  if (format == kFmtDxt3 || format == kFmtDxt5) return 16;
  return 0;
}

// Partial blocks count whole. For example, a 5 x 3 DXT1 level takes 2 * 1 * 8 = 16 bytes; any
// non-DXT format gives 0.
uint32_t DxtLevelBytes(uint32_t format, uint32_t width, uint32_t height) {
  return ((width + 3) / 4) * ((height + 3) / 4) * DxtBlockBytes(format);
}

void DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t pixels[16]) {
  if (format == kFmtDxt1) {
    DecodeColors(block, true, pixels);
    return;
  }
  // Any format other than DXT1 and DXT3 is read as DXT5 below. The colour half sits at offset 8
  // and always uses four colours.
  DecodeColors(block + 8, false, pixels);
  if (format == kFmtDxt3) {
    for (int i = 0; i < 16; ++i) {
      // Even pixels take the low nibble. Multiplying by 17 maps 15 to 255.
      const uint32_t nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
      pixels[i] = (pixels[i] & 0x00FFFFFFu) | (nibble * 17) << 24;
    }
    return;
  }
  uint32_t palette[8];
  AlphaPalette(block[0], block[1], palette);
  uint64_t indices = 0;
  for (int i = 0; i < 6; ++i) indices |= uint64_t{block[2 + i]} << (8 * i);
  for (int i = 0; i < 16; ++i) {
    pixels[i] = (pixels[i] & 0x00FFFFFFu) | palette[(indices >> (3 * i)) & 7] << 24;
  }
}

void EncodeDxtBlock(uint32_t format, const uint32_t pixels[16], uint8_t* block) {
  if (format == kFmtDxt1) {
    EncodeColors(pixels, true, block);
    return;
  }
  EncodeColors(pixels, false, block + 8);
  if (format == kFmtDxt3) {
    for (int i = 0; i < 8; ++i) {
      // Rounds alpha to 4 bits: 128 gives (1920 + 127) / 255 = 8, which decodes to 136.
      const uint32_t first = (Channel(pixels[2 * i], 24) * 15 + 127) / 255;
      const uint32_t second = (Channel(pixels[2 * i + 1], 24) * 15 + 127) / 255;
      block[i] = static_cast<uint8_t>(first | second << 4);
    }
    return;
  }
  EncodeInterpolatedAlpha(pixels, block);
}

}  // namespace platform
