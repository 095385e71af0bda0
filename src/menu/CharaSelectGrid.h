#pragma once
// The character grid of the character select: 7 rows by 5 columns of character ids, each cell
// selectable through one availability bit. Column 4 holds two tall cells (characters 18 and 16)
// and row 6 one wide cell (character 17); the corner of both holds no character.
#include <cstdint>

constexpr int32_t kGridRows = 7;
constexpr int32_t kGridColumns = 5;
// Cursor frames of the cells outside columns 0-3 of rows 0-5: each cell the cursor can stand on
// has its own, so the cursor's marks frame the cell that is chosen.
constexpr int32_t kGridTallTopFrame = 24;     // character 18, column 4 of rows 0-2
constexpr int32_t kGridTallBottomFrame = 25;  // character 16, column 4 of rows 3-5
constexpr int32_t kGridWideFrame = 26;        // character 17, row 6
constexpr int32_t kGridCornerFrame = 27;      // the empty corner

// Availability bits: 0 the main grid, 1 the wide cell, 2 character 18, 3 character 16, 4 row 5,
// 5 row 0.
constexpr uint32_t kGridAlways = 0x7;

struct GridCell {
  int32_t row, column;
};

// -1 for the empty corner.
int32_t GridCharacterAt(int32_t row, int32_t column);
// The availability bit (as a mask), 0 for the empty corner.
uint32_t GridBitAt(int32_t row, int32_t column);
bool GridSelectable(int32_t row, int32_t column, uint32_t availability);
// The first cell (row by row) holding the character; row 6, column 4 when none does.
GridCell FindGridCell(int32_t character);
// row x 4 + column in columns 0-3 of rows 0-5; the tall, wide and corner frames elsewhere.
int32_t GridCursorFrame(int32_t row, int32_t column);
// The cell reached from (row, column) by the pressed and repeated direction bits (up 1, down 2,
// left 4, right 8): up to 7 steps over unselectable cells, character 0's cell when none is
// reached. Vertical steps are not taken in column 4, horizontal ones not in row 6.
GridCell MoveGridCursor(GridCell from, uint32_t pressed, uint32_t repeated, uint32_t availability);
