// The table editor's grid as a screen reader finds it: a table of the rows that hold a
// transition, not of the blank rows an empty table shows, with its current row selected and
// its current cell focused.
#pragma once

class Grid;
class QAccessibleInterface;

QAccessibleInterface* accessibleGrid(Grid* grid);
