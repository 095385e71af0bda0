/*
 * Produces raw deflate streams with zlib and wraps them either in the "#EMZ" container or in a
 * gzip member; both wrappers store the CRC-32 and the size of the uncompressed data beside the
 * stream.
 */
#include "tools/datagen/CompressWriters.h"

#include <zlib.h>

namespace datagen {

namespace {

uint32_t Crc(const Bytes& data) {
  return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

}  // namespace

Bytes DeflateRaw(const Bytes& data, int level) {
  z_stream stream{};
  // Window bits of -15 make zlib write a raw stream with no zlib header or checksum; memory level
  // 9 is zlib's largest.
  deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  // deflateBound is the most Z_FINISH can produce for this input, so the single deflate call
  // finishes and total_out trims the buffer.
  Bytes out(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Bytes WriteEmz(const Bytes& data, int level) {
  ByteWriter out;
  out.Append("#EMZ", 4);
  out.U32(Crc(data));
  out.U32(static_cast<uint32_t>(data.size()));
  // Sixteen covers the four magic bytes and three 32-bit fields, so the stream follows right after
  // them.
  out.U32(16);
  out.Append(DeflateRaw(data, level));
  return out.Take();
}

Bytes WriteGzip(const Bytes& data, const GzipFields& fields) {
  uint8_t flags = 0;
  if (fields.headerCrc) flags |= 0x02;
  if (!fields.extra.empty()) flags |= 0x04;
  if (!fields.name.empty()) flags |= 0x08;
  if (!fields.comment.empty()) flags |= 0x10;

  ByteWriter out;
  // Gzip ID bytes, method 8 (deflate), the flags, a zero modification time, zero extra flags and
  // operating system 0xFF (unknown).
  const uint8_t fixed[10] = {0x1F, 0x8B, 0x08, flags, 0, 0, 0, 0, 0, 0xFF};
  out.Append(fixed, sizeof(fixed));
  if (!fields.extra.empty()) {
    out.U16(static_cast<uint16_t>(fields.extra.size()));
    out.Append(fields.extra);
  }
  if (!fields.name.empty()) out.CString(fields.name);
  if (!fields.comment.empty()) out.CString(fields.comment);
  if (fields.headerCrc) {
    // FHCRC holds the low 16 bits of the CRC-32 of every header byte written so far.
    out.U16(static_cast<uint16_t>(crc32(0, out.Data().data(), static_cast<uInt>(out.Size()))));
  }
  out.Append(DeflateRaw(data));
  // The gzip trailer: CRC-32 and size of the uncompressed data.
  out.U32(Crc(data));
  out.U32(static_cast<uint32_t>(data.size()));
  return out.Take();
}

}  // namespace datagen
