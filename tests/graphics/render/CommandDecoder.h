/*
 * DecodeCommand reads the op and argument packed in a command's first word, prints the operands in
 * a fixed text per op and reports through length how many words the command spans. DecodeRun and
 * DecodeWords walk a buffer by those lengths, so a wrong length would put every later command out
 * of step. Inline data blocks decode to the text Data, which both walkers drop.
 */
#pragma once
// Turns recorded command words back into short texts, so tests can assert on what a recorder
// wrote without playing it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/render/RenderCommand.h"
#include "graphics/render/RenderCommandList.h"

inline std::string DecodeCommand(const uint32_t* c, uint32_t* length) {
  char text[96];
  const uint32_t op = CommandOp(c[0]);
  const uint32_t arg = CommandArgument(c[0]);
  switch (op) {
    case kOpRenderState:
      *length = 3;
      std::snprintf(text, sizeof text, "RS %u=%u", c[1], c[2]);
      return text;
    case kOpSamplerState:
      *length = 3;
      std::snprintf(text, sizeof text, "SS %u:%u=%u", arg, c[1], c[2]);
      return text;
    case kOpBlend:
      *length = 2;
      std::snprintf(text, sizeof text, "Blend %08X", c[1]);
      return text;
    case kOpViewport:
      *length = 5;
      // x and y share c[1] and width and height share c[2], with the high half first: c[1] =
      // 0x00100020 prints 16,32. c[3] and c[4] hold float bits.
      std::snprintf(text, sizeof text, "Viewport %u,%u %ux%u %g-%g", c[1] >> 16, c[1] & 0xFFFF,
                    c[2] >> 16, c[2] & 0xFFFF, static_cast<double>(BitsFloat(c[3])),
                    static_cast<double>(BitsFloat(c[4])));
      return text;
    case kOpInlineData:
      *length = arg + 1;
      return "Data";
    case kOpVertexShaderConstant:
    case kOpPixelShaderConstant: {
      *length = 3;
      const auto* data = static_cast<const uint8_t*>(OperandData(c, c[2]));
      std::string out = op == kOpVertexShaderConstant ? "VS" : "PS";
      // The start register is in the high 16 bits and the register count in the low 16; c[2] is
      // the operand that OperandData turns into the block's address.
      const uint32_t start = c[1] >> 16;
      const uint32_t count = c[1] & 0xFFFF;
      // Bool constants take 4 bytes each and print as b registers; any other type is read as 16
      // bytes of four floats, as in VS c46=(0,0,0,1). memcpy avoids relying on the block's
      // alignment.
      if ((arg & 0xFF) == kConstantBool) {
        for (uint32_t i = 0; i < count; ++i) {
          int32_t value;
          std::memcpy(&value, data + i * 4, 4);
          std::snprintf(text, sizeof text, " b%u=%d", start + i, value);
          out += text;
        }
        return out;
      }
      for (uint32_t i = 0; i < count; ++i) {
        float v[4];
        std::memcpy(v, data + i * 16, 16);
        std::snprintf(text, sizeof text, " c%u=(%g,%g,%g,%g)", start + i, static_cast<double>(v[0]),
                      static_cast<double>(v[1]), static_cast<double>(v[2]),
                      static_cast<double>(v[3]));
        out += text;
      }
      return out;
    }
    case kOpStreamSource:
      *length = 4;
      // The operands are stored as offset, stride, buffer in c[1] to c[3] but printed buffer
      // first.
      std::snprintf(text, sizeof text, "Stream %u buffer=%u offset=%u stride=%u", arg, c[3], c[1],
                    c[2]);
      return text;
    case kOpIndices:
    case kOpVertexDeclaration:
    case kOpVertexShader:
    case kOpPixelShader:
    case kOpDepthStencilSurface: {
      *length = 2;
      const char* name = op == kOpIndices             ? "Indices"
                         : op == kOpVertexDeclaration ? "Decl"
                         : op == kOpVertexShader      ? "VShader"
                         : op == kOpPixelShader       ? "PShader"
                                                      : "Depth";
      std::snprintf(text, sizeof text, "%s %u", name, c[1]);
      return text;
    }
    case kOpTexture:
    case kOpRenderTarget:
      *length = 2;
      std::snprintf(text, sizeof text, "%s %u=%u", op == kOpTexture ? "Texture" : "Target", arg,
                    c[1]);
      return text;
    case kOpDrawIndexedPrimitive:
      *length = 5;
      std::snprintf(text, sizeof text, "DrawIndexed %u prims=%u base=%d vertices=%u start=%u", arg,
                    c[1], static_cast<int32_t>(c[2]), c[3], c[4]);
      return text;
    case kOpDrawPrimitiveUP:
      *length = 4;
      std::snprintf(text, sizeof text, "DrawUP %u prims=%u stride=%u", arg, c[1], c[2]);
      return text;
    // Any other op prints its number in hex and counts as one word.
    default:
      *length = 1;
      std::snprintf(text, sizeof text, "Op %02X", op);
      return text;
  }
}

// The commands of one run, from its first word to its end-of-run word; inline data is left out.
inline std::vector<std::string> DecodeRun(const uint32_t* run) {
  std::vector<std::string> out;
  while (*run != kEndOfRunWord) {
    uint32_t length = 1;
    std::string text = DecodeCommand(run, &length);
    if (text != "Data") out.push_back(text);
    run += length;
  }
  return out;
}

// Every command between two word positions of a list (end-of-run words shown as "|").
inline std::vector<std::string> DecodeWords(const uint32_t* from, const uint32_t* to) {
  std::vector<std::string> out;
  while (from < to) {
    // End-of-run words are tested before decoding; each takes one word and shows as a separator.
    if (*from == kEndOfRunWord) {
      out.push_back("|");
      ++from;
      continue;
    }
    uint32_t length = 1;
    std::string text = DecodeCommand(from, &length);
    if (text != "Data") out.push_back(text);
    from += length;
  }
  return out;
}
