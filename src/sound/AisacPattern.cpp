/*
 * Builds an AISAC pattern from one row of a cue sheet's AISAC table and evaluates it. Create reads
 * the row's name, second name and default value, then counts the rows of the nested graph table.
 * It allocates one graph per row and fills each through ReadGraph, which in turn calls ReadPoints
 * for that graph's point table. Every graph and point array comes from the heap given to Create,
 * and Release returns them to it. GetValue interpolates only across the first graph.
 */
#include "sound/AisacPattern.h"

#include "platform/audio/CriHeap.h"
#include "platform/audio/KitError.h"
#include "sound/CueSheetTables.h"
#include "sound/UtfTable.h"

using platform::KitError;

bool CriAuAisacPatternStandard::Create(platform::CriHeap* heap, const CriAuTblAisac& table,
                                       uint32_t row) {
  heap_ = heap;
  name_ = table.GetName(row);
  secondName_ = table.GetSecondName(row);
  defaultValue_ = table.GetDefaultValue(row);
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  UtfTable* graphs = table.GetGraphTable(row, &data, &size) ? UtfTable::Open(heap, data, size)
                                                            : nullptr;
  if (graphs == nullptr) {
    KitError("E2006082510");
    return false;
  }
  // The graph table is opened here only to count its rows. ReadGraph reopens it from the same
  // bytes for each row.
  const uint32_t count = graphs->GetRowCount();
  UtfTable::Close(graphs);
  if (count > 0) {
    graphs_ = static_cast<CriAuAisacGraph*>(
        heap->Alloc(sizeof(CriAuAisacGraph) * count, "CriAuAisacGraph", 16));
    if (graphs_ == nullptr) {
      KitError("E2006082511");
      return false;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    // Value-initialising the graph leaves points null before any read. graphCount_ grows before
    // each read so that Release also frees a graph that failed partway.
    graphs_[i] = CriAuAisacGraph();
    graphCount_ = i + 1;
    if (!ReadGraph(data, size, i, &graphs_[i])) {
      Release();
      return false;
    }
  }
  return true;
}

bool CriAuAisacPatternStandard::ReadGraph(const uint8_t* tableData, uint32_t tableSize,
                                          uint32_t row, CriAuAisacGraph* graph) {
  UtfTable* table = UtfTable::Open(heap_, tableData, tableSize);
  if (table == nullptr) {
    KitError("E2006082512");
    return false;
  }
  graph->type = table->GetU8(row, 0);
  graph->xMax = table->GetFloat(row, 1);
  graph->xMin = table->GetFloat(row, 2);
  graph->yMax = table->GetFloat(row, 3);
  graph->yMin = table->GetFloat(row, 4);
  UtfTable::Value points;
  // Column 5 must hold a nested data block. If it does not, the graph fails with its own kit
  // message, just like a failed point read.
  const bool ok = table->GetValue(row, 5, &points) != 0 && points.type == UtfTable::kTypeData &&
                  points.data != nullptr && ReadPoints(heap_, points.data, points.dataSize, graph);
  UtfTable::Close(table);
  if (!ok) KitError("E2006082513");
  return ok;
}

bool CriAuAisacPatternStandard::ReadPoints(platform::CriHeap* heap, const uint8_t* data,
                                           uint32_t size, CriAuAisacGraph* graph) {
  UtfTable* table = UtfTable::Open(heap, data, size);
  if (table == nullptr) {
    KitError("E2006082515");
    return false;
  }
  const uint32_t count = table->GetRowCount();
  // With no rows, points stays null and pointCount is 0. Release and GetValue accept that state.
  if (count > 0) {
    graph->points = static_cast<CriAuAisacPoint*>(
        heap->Alloc(sizeof(CriAuAisacPoint) * count, "CriAuAisacPoint", 16));
    if (graph->points == nullptr) {
      UtfTable::Close(table);
      KitError("E2006082516");
      return false;
    }
  }
  const float xRange = graph->xMax - graph->xMin;
  const float yRange = graph->yMax - graph->yMin;
  for (uint32_t i = 0; i < count; ++i) {
    // Stored values are ten-thousandths of the graph's range. For example, with xMin 0 and xMax 2,
    // a stored 5000 gives x = 0 + 2 × 0.5 = 1.
    graph->points[i].x = graph->xMin + xRange * (table->GetU16(i, 0) * 0.0001f);
    graph->points[i].y = graph->yMin + yRange * (table->GetU16(i, 1) * 0.0001f);
  }
  graph->pointCount = count;
  UtfTable::Close(table);
  return true;
}

void CriAuAisacPatternStandard::Release() {
  // Point arrays are freed before the graph array that holds their pointers.
  for (uint32_t i = 0; i < graphCount_; ++i) heap_->Free(graphs_[i].points);
  if (heap_ != nullptr) heap_->Free(graphs_);
  graphs_ = nullptr;
  graphCount_ = 0;
}

const CriAuAisacGraph* CriAuAisacPatternStandard::GetGraph(uint32_t index) const {
  return index < graphCount_ ? &graphs_[index] : nullptr;
}

float CriAuAisacPatternStandard::GetValue(float input) const {
  if (graphCount_ == 0 || graphs_[0].pointCount == 0) return defaultValue_;
  const CriAuAisacPoint* points = graphs_[0].points;
  const uint32_t count = graphs_[0].pointCount;
  // Inputs at or below the first point return its y. The loop below finds the first point whose x
  // is at or above the input.
  if (input <= points[0].x) return points[0].y;
  for (uint32_t i = 1; i < count; ++i) {
    if (input <= points[i].x) {
      const float span = points[i].x - points[i - 1].x;
      // When two points share an x, the later point's y is taken rather than dividing by zero.
      if (span <= 0.0f) return points[i].y;
      // For example, with points (0, 0) and (1, 10), an input of 0.25 gives t = 0.25 and a result
      // of 2.5.
      const float t = (input - points[i - 1].x) / span;
      return points[i - 1].y + (points[i].y - points[i - 1].y) * t;
    }
  }
  return points[count - 1].y;
}
