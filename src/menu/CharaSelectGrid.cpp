/*
 * Moves the select cursor over a fixed table of cells, each holding a character id and the index
 * of its availability bit. Steps wrap around the grid's edges and repeat until they reach a cell
 * whose bit is in the availability mask.
 */
#include "menu/CharaSelectGrid.h"

namespace {

struct Cell {
  int8_t character;
  int8_t bit;  // -1 none
};

constexpr Cell kGrid[kGridRows][kGridColumns] = {
    {{19, 5}, {22, 5}, {21, 5}, {20, 5}, {18, 2}},
    {{7, 0}, {4, 0}, {2, 0}, {0, 0}, {18, 2}},
    {{3, 0}, {5, 0}, {6, 0}, {1, 0}, {18, 2}},
    {{11, 0}, {10, 0}, {9, 0}, {8, 0}, {16, 3}},
    {{15, 0}, {12, 0}, {13, 0}, {14, 0}, {16, 3}},
    {{23, 4}, {26, 4}, {24, 4}, {25, 4}, {16, 3}},
    {{17, 1}, {17, 1}, {17, 1}, {17, 1}, {-1, -1}},
};

bool Inside(int32_t row, int32_t column) {
  return row >= 0 && row < kGridRows && column >= 0 && column < kGridColumns;
}

// One step in the directions of `bits`, by the cell's own rules.
GridCell Step(GridCell at, uint32_t bits) {
  const uint32_t bit = GridBitAt(at.row, at.column);
  // Tall cells (bits 2 and 3) block vertical steps, and the wide cell (bit 1) blocks horizontal
  // ones.
  if (bit != (1u << 2) && bit != (1u << 3)) {
    if (bits & 1) at.row -= 1;
    if (bits & 2) at.row += 1;
  }
  if (bit != (1u << 1)) {
    if (bits & 4) at.column -= 1;
    if (bits & 8) at.column += 1;
  }
  // Adding the size before the modulo wraps -1 to the far edge: row 0 moving up gives (-1 + 7) % 7
  // = 6.
  at.row = (at.row + kGridRows) % kGridRows;
  at.column = (at.column + kGridColumns) % kGridColumns;
  return at;
}

}  // namespace

int32_t GridCharacterAt(int32_t row, int32_t column) {
  return Inside(row, column) ? kGrid[row][column].character : -1;
}

uint32_t GridBitAt(int32_t row, int32_t column) {
  if (!Inside(row, column) || kGrid[row][column].bit < 0) return 0;
  return 1u << kGrid[row][column].bit;
}

bool GridSelectable(int32_t row, int32_t column, uint32_t availability) {
  return (GridBitAt(row, column) & availability) != 0;
}

GridCell FindGridCell(int32_t character) {
  for (int32_t row = 0; row < kGridRows; ++row) {
    for (int32_t column = 0; column < kGridColumns; ++column) {
      // The character >= 0 test keeps -1 from matching the corner, so FindGridCell(-1) returns the
      // fallback.
      if (kGrid[row][column].character == character && character >= 0) return {row, column};
    }
  }
  return {6, 4};
}

int32_t GridCursorFrame(int32_t row, int32_t column) {
  if (row >= 0 && row <= 5 && column >= 0 && column <= 3) return row * 4 + column;
  if (row == 6) return column == 4 ? kGridCornerFrame : kGridWideFrame;
  return row <= 2 ? kGridTallTopFrame : kGridTallBottomFrame;
}

GridCell MoveGridCursor(GridCell from, uint32_t pressed, uint32_t repeated, uint32_t availability) {
  // A start on the empty corner moves to character 0's cell, row 1 column 3.
  GridCell at = GridCharacterAt(from.row, from.column) == -1 ? FindGridCell(0) : from;
  for (int32_t attempt = 0; attempt < 7; ++attempt) {
    uint32_t bits = pressed & 0xF;
    const uint32_t repeat = repeated & 0xF;
    if (repeat != 0) {
      const GridCell ahead = Step(at, repeat);
      // A repeated direction counts only when its single step lands on a selectable cell, so a
      // held key stops at blocked cells while a press moves on past them. Example with
      // kGridAlways: pressing up from row 1 column 0 reaches row 0 (bit 5, not set), then wraps to
      // row 6, the wide cell, and returns it.
      if (GridSelectable(ahead.row, ahead.column, availability)) bits |= repeat;
    }
    at = Step(at, bits);
    if (GridSelectable(at.row, at.column, availability)) return at;
  }
  return FindGridCell(0);
}
