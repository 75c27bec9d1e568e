#pragma once
#include "exchange/DelimitedText.h"
#include "exchange/ImportRowConverter.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Records of a file, converted, in file order.
struct ImportChunk {
    static constexpr qsizetype Capacity = 1024;
    std::vector<ImportRow> rows = std::vector<ImportRow>(Capacity); // the first count of them hold records
    qsizetype count = 0;
    QList<ImportRefusal> refusals; // of these records, in file order
    bool unsettled = false;        // some of the rows are (ImportRow::unsettled)
    qint64 bytesRead = 0;          // of the file, up to the end of the last record
};

// Reads and converts a file's records on a thread of its own while the caller stores the ones read before: the
// reading, decoding and converting then no longer wait for the database, nor the database for them. Only a few
// chunks exist, handed back and forth, so memory stays the same whatever the size of the file. The device is the
// reader's until it is destroyed; the destructor stops the thread wherever it is.
class ImportRowReader
{
public:
    ImportRowReader(QIODevice& device, DelimitedFormat format, TextEncoding encoding, bool header,
                    ImportRowConverter converter);
    ~ImportRowReader();
    ImportRowReader(const ImportRowReader&) = delete;
    ImportRowReader& operator=(const ImportRowReader&) = delete;

    // The next chunk of records (waiting for it); nullptr after the last one, and after a failed read.
    ImportChunk* Next();
    // Hands a chunk back once its rows are stored; its buffers serve later records.
    void Recycle(ImportChunk* chunk);
    // A failed read of the file; meaningful once Next() has given nullptr.
    DbError error() const;

private:
    static constexpr int Chunks = 4;

    void Read(QIODevice& device, DelimitedFormat format, TextEncoding encoding, bool header);
    ImportChunk* TakeFree();
    void Publish(ImportChunk* chunk);

    ImportRowConverter m_converter;
    std::vector<std::unique_ptr<ImportChunk>> m_chunks;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ImportChunk*> m_free;
    std::deque<ImportChunk*> m_full;
    bool m_stop = false;
    bool m_done = false;
    DbError m_error;
    std::thread m_thread;
};
