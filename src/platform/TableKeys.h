#pragma once
#include <QList>
#include <QString>

// The row keys a table's interior pages hold, read from the bytes of the file itself. Each key closes one leaf's
// range of keys, so the key after it opens the next leaf: salvage starts a read there, and so reaches every leaf a
// reader can reach, whatever lies damaged before it. Pages that do not read as interior pages of a table are passed
// over; a key read from a damaged page costs one more read and nothing else.
namespace TableKeys
{

// Sorted, without repeats; empty when the file cannot be read.
QList<qint64> InteriorKeys(const QString& path, qint64 rootPage);

} // namespace TableKeys
