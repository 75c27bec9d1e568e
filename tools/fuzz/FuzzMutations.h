#pragma once
#include <QString>

#include <random>

// The ways catalog-fuzz damages a copy of a catalog or template. The first group changes what SQLite reads as
// the file's schema or its system rows (the file stays a sound SQLite file); the second changes bytes.
enum class MutantKind {
    None, // the sound file itself: checks that the readers accept it
    Trigger,
    View,
    RecursiveView,
    SystemView, // a view (sometimes never-ending) in place of a system or data table
    VirtualTable,
    Rename,
    BrokenSql, // sqlite_schema rows changed through PRAGMA writable_schema
    Rows,      // odd values in the system tables' cells
    BitFlip,
    ZeroPage,
    RandomPage,
    PageHeader, // a b-tree page's header or cell pointers
    PageCopy,
    Truncate,
    FileHeader, // the database header: page size, versions, counts, encoding
    Count
};

const char* KindName(MutantKind kind);
bool IsByteKind(MutantKind kind);

// Applies one mutation of the kind to the file at path. description says what was done, enough to read a
// finding by. False when no change could be made (the file is then as it was).
bool Mutate(const QString& path, MutantKind kind, std::mt19937_64& rng, QString* description);
