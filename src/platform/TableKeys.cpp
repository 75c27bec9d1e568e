#include "platform/TableKeys.h"

#include <QFile>
#include <QSet>

#include <algorithm>

namespace TableKeys
{
namespace
{
constexpr int FileHeaderSize = 100;
constexpr unsigned char InteriorTablePage = 0x05;
constexpr int InteriorHeaderSize = 12;

quint32 BigEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// SQLite's variable-length integer: up to eight bytes of seven bits, and a ninth of eight. False when it runs past
// the end.
bool ReadVarint(const QByteArray& bytes, qsizetype at, qsizetype end, quint64* value)
{
    quint64 result = 0;
    for (int i = 0; i < 9; ++i, ++at) {
        if (at >= end)
            return false;
        const quint8 byte = quint8(bytes.at(at));
        if (i == 8) {
            *value = (result << 8) | byte;
            return true;
        }
        result = (result << 7) | (byte & 0x7f);
        if (!(byte & 0x80)) {
            *value = result;
            return true;
        }
    }
    return false;
}
} // namespace

QList<qint64> InteriorKeys(const QString& path, qint64 rootPage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(FileHeaderSize);
    if (header.size() < FileHeaderSize || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return {};
    const quint32 sizeField = BigEndian(header, 16, 2);
    const qint64 pageSize = sizeField == 1 ? 65536 : sizeField;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return {};
    const qint64 usable = pageSize - quint8(header.at(20));
    const qint64 pageCount = file.size() / pageSize;

    QList<qint64> keys;
    QSet<qint64> visited;
    QList<qint64> pending{rootPage};
    while (!pending.isEmpty()) {
        const qint64 page = pending.takeLast();
        // Every page is looked at once at most, so a damaged page that points back up the tree ends nothing.
        if (page < 1 || page > pageCount || visited.contains(page))
            continue;
        visited.insert(page);
        const qsizetype start = page == 1 ? FileHeaderSize : 0;
        // Leaves are most of the table: their first byte alone tells them apart.
        if (!file.seek((page - 1) * pageSize + start))
            continue;
        const QByteArray head = file.read(1);
        if (head.size() != 1 || quint8(head.at(0)) != InteriorTablePage)
            continue;
        if (!file.seek((page - 1) * pageSize))
            continue;
        const QByteArray bytes = file.read(pageSize);
        if (bytes.size() != pageSize)
            continue;
        const qsizetype end = std::min<qsizetype>(usable, bytes.size());
        const quint32 cells = BigEndian(bytes, start + 3, 2);
        const qsizetype pointers = start + InteriorHeaderSize;
        if (pointers + 2 * qsizetype(cells) > end)
            continue;
        pending.append(BigEndian(bytes, start + 8, 4));
        for (quint32 i = 0; i < cells; ++i) {
            const qsizetype cell = BigEndian(bytes, pointers + 2 * i, 2);
            quint64 key = 0;
            if (cell < pointers + 2 * qsizetype(cells) || cell + 4 >= end || !ReadVarint(bytes, cell + 4, end, &key))
                continue;
            pending.append(BigEndian(bytes, cell, 4));
            keys.append(qint64(key)); // the stored form of a negative key is its two's complement
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

} // namespace TableKeys
