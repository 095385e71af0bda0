#pragma once
// The standard AISAC pattern of a cue sheet: a named control with graphs that map the control's
// input (0..1) to a parameter through points. Built from one row of the "ISAAC" table: its graph
// table has one row per graph, and each graph's points table one row per point, with 10000 as
// the top of the graph's range.
#include <cstdint>

namespace platform {
class CriHeap;
}
class CriAuTblAisac;

struct CriAuAisacPoint {
  float x;
  float y;
};

struct CriAuAisacGraph {
  uint8_t type;
  float xMax;
  float xMin;
  float yMax;
  float yMin;
  CriAuAisacPoint* points;
  uint32_t pointCount;
};

class CriAuAisacPatternStandard {
 public:
  // Reads row `row` of the AISAC table; false after a kit message (what was built is released).
  bool Create(platform::CriHeap* heap, const CriAuTblAisac& table, uint32_t row);
  void Release();

  const char* GetName() const { return name_; }
  const char* GetSecondName() const { return secondName_; }
  float GetDefaultValue() const { return defaultValue_; }
  uint32_t GetGraphCount() const { return graphCount_; }
  const CriAuAisacGraph* GetGraph(uint32_t index) const;
  // The first graph's value at input, linear between its points and held beyond the ends; the
  // default value when the pattern has no points.
  float GetValue(float input) const;

 private:
  bool ReadGraph(const uint8_t* table, uint32_t size, uint32_t row, CriAuAisacGraph* graph);
  static bool ReadPoints(platform::CriHeap* heap, const uint8_t* data, uint32_t size,
                         CriAuAisacGraph* graph);

  platform::CriHeap* heap_ = nullptr;
  const char* name_ = nullptr;
  const char* secondName_ = nullptr;
  float defaultValue_ = 0.0f;
  CriAuAisacGraph* graphs_ = nullptr;
  uint32_t graphCount_ = 0;
};
