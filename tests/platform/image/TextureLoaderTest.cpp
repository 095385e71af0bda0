/*
 * Drives the texture loader with DDS, PNG and JPEG data built in memory, and inspects what it
 * created on a RecordingDevice. The device keeps each texture's size, format, pool and per-face,
 * per-level bytes. Load wraps CreateTextureFromFileInMemoryEx and looks the new texture up again,
 * so each test checks the record instead of a real device. Cases cover stored mip levels, rounding
 * to powers of two, generated mips, cube maps, conversion from other pixel layouts, refusal of
 * damaged data and device errors passed back. A last test round-trips pixels through DXT block
 * encoding.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "platform/image/DdsImage.h"
#include "platform/image/DxtBlocks.h"
#include "platform/video/RecordingDevice.h"
#include "platform/image/TextureLoader.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/PngWriter.h"

using datagen::Bytes;
using datagen::DdsSpec;
using namespace platform;

namespace {

// Gives each face, level and pixel its own opaque colour, so a wrong level or swapped coordinate
// shows. Red is face * 40, green level * 60 + x * 7, and blue y * 11 kept to a byte. For example,
// face 0, level 2, x 3, y 1 gives green 141 and blue 11, that is 0xFF008D0B.
uint32_t Gradient(uint32_t face, uint32_t level, uint32_t x, uint32_t y) {
  return 0xFF000000u | (face * 40) << 16 | (level * 60 + x * 7) << 8 | ((y * 11) & 0xFF);
}

struct Loaded {
  HResult result;
  ObjectId texture;
  const RecordedTexture* record;
};

// Format, filters and colour key are left at defaults. texture starts at 0, so a failing call that
// writes no id leaves 0 for the tests to check.
Loaded Load(RecordingDevice& device, const Bytes& data, uint32_t width = kD3dxDefault,
            uint32_t height = kD3dxDefault, uint32_t levels = 1, uint32_t pool = kPoolDefault) {
  ObjectId texture = 0;
  const HResult result = CreateTextureFromFileInMemoryEx(
      &device, data.data(), static_cast<uint32_t>(data.size()), width, height, levels, 0,
      kFmtUnknown, pool, kD3dxDefault, kD3dxDefault, 0, &texture);
  return {result, texture, device.FindTexture(texture)};
}

// Reads one 4-byte pixel from a level stored row by row. size_t{y} widens before the multiply. For
// width 4 and pixel (3, 7), the offset is (7 * 4 + 3) * 4 = 124.
uint32_t PixelAt(const std::vector<uint8_t>& level, uint32_t width, uint32_t x, uint32_t y) {
  uint32_t pixel;
  std::memcpy(&pixel, level.data() + (size_t{y} * width + x) * 4, 4);
  return pixel;
}

// Encodes a flat grey RGB image at quality 95 into a buffer that libjpeg allocates through
// jpeg_mem_dest. The bytes are copied out before the buffer is freed. Every scanline reuses the
// same row.
Bytes EncodeJpeg(uint32_t width, uint32_t height, uint8_t grey) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(width * 3, grey);
  // jpeg_write_scanlines advances next_scanline, which ends the loop after height rows.
  while (info.next_scanline < height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace

TEST(TextureLoader, UploadsTheLevelsOfAPowerOfTwoDdsAsStored) {
  RecordingDevice device;
  DdsSpec spec;
  spec.width = 16;
  spec.height = 8;
  spec.levels = 3;
  spec.mipCountFlag = true;
  const Bytes dds = datagen::WriteDds(spec, Gradient);
  const Loaded loaded = Load(device, dds, kD3dxDefault, kD3dxDefault, 3, kPoolManaged);
  ASSERT_EQ(loaded.result, kD3dOk);
  ASSERT_NE(loaded.record, nullptr);
  EXPECT_EQ(loaded.record->width, 16u);
  EXPECT_EQ(loaded.record->height, 8u);
  EXPECT_EQ(loaded.record->levels, 3u);
  EXPECT_EQ(loaded.record->format, kFmtA8R8G8B8);
  EXPECT_EQ(loaded.record->pool, kPoolManaged);
  // Level 1 is the file's own bytes, not a filtered copy of level 0.
  const size_t level1 = 128 + 16 * 8 * 4;
  EXPECT_EQ(*loaded.record->Level(0, 1), std::vector<uint8_t>(dds.begin() + level1, dds.begin() + level1 + 8 * 4 * 4));
  // Level 2 is 4 x 2, so its pixel (3, 1) must carry the generator's level-2 value.
  EXPECT_EQ(PixelAt(*loaded.record->Level(0, 2), 4, 3, 1), Gradient(0, 2, 3, 1));
}

TEST(TextureLoader, RoundsUpToPowersOfTwoUnlessAskedToKeepTheSize) {
  struct Case {
    uint32_t format;
    uint32_t requested;
    uint32_t width, height;
  };
  // kD3dxDefault rounds the 100 x 60 file up to 128 x 64, and kD3dxDefaultNonPow2 keeps 100 x 60.
  // Both DXT and uncompressed formats must keep their format, and the first level's size must fit
  // the final dimensions.
  const Case cases[] = {
      {kFmtA8R8G8B8, kD3dxDefault, 128, 64},
      {kFmtA8R8G8B8, kD3dxDefaultNonPow2, 100, 60},
      {kFmtDxt5, kD3dxDefault, 128, 64},
      {kFmtDxt1, kD3dxDefaultNonPow2, 100, 60},
  };
  for (const Case& c : cases) {
    RecordingDevice device;
    DdsSpec spec;
    spec.format = c.format;
    spec.width = 100;
    spec.height = 60;
    const Loaded loaded = Load(device, datagen::WriteFlatDds(spec, 0xFF336699), c.requested, c.requested);
    ASSERT_EQ(loaded.result, kD3dOk) << c.format;
    EXPECT_EQ(loaded.record->width, c.width) << c.format;
    EXPECT_EQ(loaded.record->height, c.height) << c.format;
    EXPECT_EQ(loaded.record->format, c.format);
    EXPECT_EQ(loaded.record->Level(0, 0)->size(), TextureLevelBytes(c.format, c.width, c.height));
  }
}

TEST(TextureLoader, RescaledImagesKeepTheirColoursAndGetTheirMipLevelsMade) {
  RecordingDevice device;
  DdsSpec spec;
  spec.width = 3;
  spec.height = 5;
  // A level count of 0 asks for a full chain: 3 x 5 rounds up to 4 x 8, and halving down to 1 x 1
  // gives four levels. The flat colour, including alpha 0x80, must survive both the rescale and
  // the generated levels.
  const Loaded loaded = Load(device, datagen::WriteFlatDds(spec, 0x80FF4020), kD3dxDefault,
                             kD3dxDefault, 0);
  ASSERT_EQ(loaded.result, kD3dOk);
  EXPECT_EQ(loaded.record->width, 4u);
  EXPECT_EQ(loaded.record->height, 8u);
  EXPECT_EQ(loaded.record->levels, 4u);  // 4x8, 2x4, 1x2, 1x1
  EXPECT_EQ(PixelAt(*loaded.record->Level(0, 0), 4, 3, 7), 0x80FF4020u);
  EXPECT_EQ(PixelAt(*loaded.record->Level(0, 3), 1, 0, 0), 0x80FF4020u);
}

TEST(TextureLoader, MakesCubeMapsWithEveryFaceAndLevel) {
  RecordingDevice device;
  DdsSpec spec;
  spec.format = kFmtDxt1;
  spec.width = spec.height = 8;
  spec.levels = 2;
  spec.mipCountFlag = true;
  spec.cube = true;
  const Bytes dds = datagen::WriteDds(spec, Gradient);
  ObjectId texture = 0;
  ASSERT_EQ(CreateCubeTextureFromFileInMemoryEx(&device, dds.data(), static_cast<uint32_t>(dds.size()),
                                                kD3dxDefault, 2, 0, kFmtUnknown, kPoolDefault,
                                                kD3dxDefault, kD3dxDefault, 0, &texture),
            kD3dOk);
  const RecordedTexture* record = device.FindTexture(texture);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->cube);
  EXPECT_EQ(record->levels, 2u);
  // Six faces of two levels each make twelve stored levels. Faces 0 and 5 differ because Gradient
  // puts the face into red.
  EXPECT_EQ(record->levelData.size(), 12u);
  EXPECT_NE(*record->Level(0, 0), *record->Level(5, 0));

  // A 2D image is no cube map, and a cube map without all six faces is refused.
  DdsSpec flat;
  // A default spec writes a flat 2D file with no cube bits.
  const Bytes plain = datagen::WriteFlatDds(flat, 0xFFFFFFFF);
  EXPECT_EQ(CreateCubeTextureFromFileInMemoryEx(&device, plain.data(), static_cast<uint32_t>(plain.size()),
                                                kD3dxDefault, 1, 0, kFmtUnknown, kPoolDefault, 0, 0,
                                                0, &texture),
            kD3dxErrInvalidData);
  Bytes partial = dds;
  partial[113] &= ~0x04;  // drop the -Z face bit of caps2
  // The 2D entry point must also refuse the incomplete cube file.
  EXPECT_EQ(Load(device, partial).result, kD3dxErrInvalidData);
}

TEST(TextureLoader, ReadsPngAndJpeg) {
  RecordingDevice device;
  const std::vector<uint32_t> pixels = {0x80102030, 0xFF405060, 0x00708090, 0xFFA0B0C0,
                                        0xFF000000, 0xFFFFFFFF};
  // With alpha and a non-power-of-two request, the PNG keeps its 3 x 2 size and its exact pixel
  // values in A8R8G8B8.
  const Loaded png = Load(device, datagen::WritePng(3, 2, pixels, true), kD3dxDefaultNonPow2,
                          kD3dxDefaultNonPow2);
  ASSERT_EQ(png.result, kD3dOk);
  EXPECT_EQ(png.record->format, kFmtA8R8G8B8);
  EXPECT_EQ(png.record->width, 3u);
  EXPECT_EQ(PixelAt(*png.record->Level(0, 0), 3, 0, 0), 0x80102030u);
  EXPECT_EQ(PixelAt(*png.record->Level(0, 0), 3, 2, 1), 0xFFFFFFFFu);

  // Without alpha the format is X8R8G8B8. The default size rounds width 3 up to 4, while height 2
  // is already a power of two.
  const Loaded opaque = Load(device, datagen::WritePng(3, 2, pixels, false));
  ASSERT_EQ(opaque.result, kD3dOk);
  EXPECT_EQ(opaque.record->format, kFmtX8R8G8B8);
  EXPECT_EQ(opaque.record->width, 4u);
  EXPECT_EQ(opaque.record->height, 2u);

  const Loaded jpeg = Load(device, EncodeJpeg(16, 16, 200));
  ASSERT_EQ(jpeg.result, kD3dOk);
  EXPECT_EQ(jpeg.record->format, kFmtX8R8G8B8);
  // JPEG is lossy, so the middle pixel's blue byte need only lie within 3 of the grey 200. Alpha
  // must still come back fully opaque.
  const uint32_t middle = PixelAt(*jpeg.record->Level(0, 0), 16, 8, 8);
  EXPECT_NEAR(static_cast<int>(middle & 0xFF), 200, 3);
  EXPECT_EQ(middle >> 24, 0xFFu);
}

TEST(TextureLoader, ConvertsOtherUncompressedLayouts) {
  // A 2 x 1 R5G6B5 image: pure red, then pure blue.
  DdsSpec spec;
  spec.width = 2;
  spec.height = 1;
  Bytes dds = datagen::WriteFlatDds(spec, 0);
  // Keeps only the 128-byte header, so the pixel format and pixel data can be replaced.
  dds.resize(128);
  // The eight words of the DDS pixel format at offset 76: structure size 32, the RGB flag, no
  // FourCC, 16 bits per pixel, the R5G6B5 red, green and blue masks, and no alpha mask.
  const uint32_t pixelFormat[8] = {32, kDdsPixelRgb, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
  std::memcpy(dds.data() + 76, pixelFormat, sizeof(pixelFormat));
  // Little-endian 16-bit pixels 0xF800 (all red bits) and 0x001F (all blue bits). Widened to 8
  // bits and made opaque, they read 0xFFFF0000 and 0xFF0000FF.
  const uint8_t pixels[4] = {0x00, 0xF8, 0x1F, 0x00};
  dds.insert(dds.end(), pixels, pixels + 4);
  RecordingDevice device;
  const Loaded loaded = Load(device, dds);
  ASSERT_EQ(loaded.result, kD3dOk);
  EXPECT_EQ(loaded.record->format, kFmtX8R8G8B8);
  EXPECT_EQ(PixelAt(*loaded.record->Level(0, 0), 2, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(*loaded.record->Level(0, 0), 2, 1, 0), 0xFF0000FFu);
}

TEST(TextureLoader, RefusesDamagedDataAndPassesDeviceFailuresOn) {
  RecordingDevice device;
  DdsSpec spec;
  spec.width = spec.height = 8;
  spec.levels = 4;
  spec.mipCountFlag = true;
  const Bytes good = datagen::WriteFlatDds(spec, 0xFF00FF00);
  struct Case {
    const char* what;
    Bytes data;
  };
  // Overwrites one 32-bit header word of the good file. Offset 16 is the width, after the magic,
  // header size, flags and height.
  auto patched = [&](size_t at, uint32_t value) {
    Bytes data = good;
    std::memcpy(data.data() + at, &value, 4);
    return data;
  };
  const Case cases[] = {
      {"not an image", Bytes{'B', 'M', 1, 2, 3, 4, 5}},
      {"header cut", Bytes(good.begin(), good.begin() + 100)},
      {"levels cut", Bytes(good.begin(), good.end() - 1)},
      {"zero width", patched(16, 0)},
      {"huge width", patched(16, 100000)},
      {"unknown FourCC", [&] {
         // Sets the FourCC flag in the pixel-format flags at offset 80 and writes a code the
         // loader does not take into the FourCC word at 84.
         Bytes data = patched(80, kDdsPixelFourCC);
         const uint32_t dx10 = 0x30315844;
         std::memcpy(data.data() + 84, &dx10, 4);
         return data;
       }()},
      {"damaged png", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}},
      {"damaged jpeg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'}},
  };
  for (const Case& c : cases) {
    const Loaded loaded = Load(device, c.data);
    EXPECT_EQ(loaded.result, kD3dxErrInvalidData) << c.what;
    EXPECT_EQ(loaded.texture, 0u) << c.what;
  }
  // No refused input may leave a texture on the device.
  EXPECT_EQ(device.TextureCount(), 0u);
  // An empty buffer counts as a call error, not as invalid data.
  EXPECT_EQ(Load(device, Bytes()).result, kD3dErrInvalidCall);  // no data at all

  // The queued result makes the next texture creation fail, and the loader must return that code
  // unchanged. Once the queued result is used up, the next load succeeds.
  device.createTextureResults.Push(kD3dErrOutOfVideoMemory);
  EXPECT_EQ(Load(device, good).result, kD3dErrOutOfVideoMemory);
  EXPECT_EQ(Load(device, good).result, kD3dOk);
}

TEST(DxtBlocks, EncodedBlocksDecodeToNearlyTheSameColours) {
  const uint32_t pixels[16] = {0xFF102030, 0xFF102030, 0xFFE0D0C0, 0xFFE0D0C0,
                               0x00102030, 0x40102030, 0x80E0D0C0, 0xFFE0D0C0,
                               0xFF102030, 0xFF102030, 0xFFE0D0C0, 0xFFE0D0C0,
                               0xFF102030, 0xFF102030, 0xFFE0D0C0, 0xFFE0D0C0};
  for (uint32_t format : {kFmtDxt1, kFmtDxt3, kFmtDxt5}) {
    uint8_t block[16];
    uint32_t decoded[16];
    EncodeDxtBlock(format, pixels, block);
    DecodeDxtBlock(format, block, decoded);
    for (int i = 0; i < 16; ++i) {
      // Compares blue, green and red (shifts 0, 8 and 16), each within 8 of the source.
      for (int shift = 0; shift < 24; shift += 8) {
        if (format == kFmtDxt1 && (pixels[i] >> 24) < 128) continue;  // transparent black
        EXPECT_NEAR(static_cast<int>((decoded[i] >> shift) & 0xFF),
                    static_cast<int>((pixels[i] >> shift) & 0xFF), 8)
            << format << " pixel " << i;
      }
      const int alpha = static_cast<int>(pixels[i] >> 24);
      // DXT5 interpolates eight steps between the block's extremes.
      const int tolerance = format == kFmtDxt1 ? 127 : format == kFmtDxt3 ? 9 : 19;
      EXPECT_NEAR(static_cast<int>(decoded[i] >> 24), alpha, tolerance) << format << " " << i;
    }
  }
}
