#pragma once

// How rows held in memory compare a column's values when they are sorted or grouped; a bound grid leaves
// the order to the database, which knows each field's type, except for numbers kept in text fields.
enum class GridSortKind { Text, Number, Date };
