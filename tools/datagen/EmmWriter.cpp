/*
 * Serializes material specs into an "#EMM" block: a 12-byte header, a count with a table of u32
 * record offsets, then one record per material with two 32-byte names, a parameter count and its
 * 40-byte parameters. FloatParam and FlagParam build the two common parameter kinds.
 */
#include "tools/datagen/EmmWriter.h"

namespace datagen {

Bytes WriteEmm(const std::vector<MaterialSpec>& materials) {
  ByteWriter out;
  out.Append("#EMM", 4);
  out.U16(0xFFFE);
  out.U16(12);  // short header: the table follows at 12
  out.U16(0);
  out.U16(0);
  const size_t table = out.Size();
  out.U16(static_cast<uint16_t>(materials.size()));
  out.U16(0);
  const size_t offsets = out.Size();
  out.Zeros(4 * materials.size());
  for (size_t i = 0; i < materials.size(); ++i) {
    // Offsets count from the count word at 12, not from the block start; with one material the
    // record starts at 20, so 8 is stored.
    out.PatchU32(offsets + 4 * i, static_cast<uint32_t>(out.Size() - table));
    const MaterialSpec& m = materials[i];
    out.FixedString(m.name, 32);
    out.FixedString(m.program, 32);
    out.U16(static_cast<uint16_t>(m.params.size()));
    out.U16(0);
    for (const MaterialParamSpec& p : m.params) {
      out.FixedString(p.name, 32);
      out.U16(p.integer ? 1 : 0);
      out.U16(p.renderFlag ? 1 : 0);
      if (p.integer) out.U32(static_cast<uint32_t>(static_cast<int32_t>(p.value)));
      else out.F32(p.value);
    }
  }
  return out.Take();
}

MaterialParamSpec FloatParam(const std::string& name, float value) {
  return MaterialParamSpec{name, false, false, value};
}

MaterialParamSpec FlagParam(const std::string& name, int32_t value) {
  return MaterialParamSpec{name, true, true, static_cast<float>(value)};
}

}  // namespace datagen
