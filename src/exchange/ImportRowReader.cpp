#include "exchange/ImportRowReader.h"

#include <system_error>

ImportRowReader::ImportRowReader(QIODevice& device, DelimitedFormat format, TextEncoding encoding, bool header,
                                 ImportRowConverter converter)
    : m_converter(std::move(converter))
{
    for (int i = 0; i < Chunks; ++i) {
        m_chunks.push_back(std::make_unique<ImportChunk>());
        m_free.push_back(m_chunks.back().get());
    }
    try {
        m_thread = std::thread([this, &device, format, encoding, header] { Read(device, format, encoding, header); });
    } catch (const std::system_error& error) {
        // No thread to be had (a limit of the system): the import ends with the reason and stores nothing.
        m_error = {
            DbErrorNumber::Unexpected,
            QStringLiteral("no thread could be started to read it (%1).").arg(QString::fromLocal8Bit(error.what()))};
        m_done = true;
    }
}

ImportRowReader::~ImportRowReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

ImportChunk* ImportRowReader::Next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_full.empty() || m_done; });
    if (m_full.empty())
        return nullptr;
    ImportChunk* chunk = m_full.front();
    m_full.pop_front();
    return chunk;
}

void ImportRowReader::Recycle(ImportChunk* chunk)
{
    chunk->count = 0;
    chunk->refusals.clear();
    chunk->unsettled = false;
    {
        const std::lock_guard lock(m_mutex);
        m_free.push_back(chunk);
    }
    m_changed.notify_all();
}

DbError ImportRowReader::error() const
{
    const std::lock_guard lock(m_mutex);
    return m_error;
}

ImportChunk* ImportRowReader::TakeFree()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_free.empty() || m_stop; });
    if (m_stop)
        return nullptr;
    ImportChunk* chunk = m_free.front();
    m_free.pop_front();
    return chunk;
}

void ImportRowReader::Publish(ImportChunk* chunk)
{
    {
        const std::lock_guard lock(m_mutex);
        m_full.push_back(chunk);
    }
    m_changed.notify_all();
}

void ImportRowReader::Read(QIODevice& device, DelimitedFormat format, TextEncoding encoding, bool header)
{
    DelimitedReader reader(device, format, encoding);
    QStringList fields;
    if (header)
        static_cast<void>(reader.ReadRecord(&fields)); // the field names are no item
    bool more = true;
    while (more) {
        ImportChunk* chunk = TakeFree();
        if (!chunk)
            return; // the caller stopped
        while (chunk->count < ImportChunk::Capacity && (more = reader.ReadRecord(&fields))) {
            ImportRow& row = chunk->rows[size_t(chunk->count++)];
            m_converter.Convert(fields, reader.RecordLine(), &row, &chunk->refusals);
            chunk->unsettled = chunk->unsettled || row.unsettled;
        }
        chunk->bytesRead = reader.BytesRead();
        if (chunk->count > 0)
            Publish(chunk);
        else
            Recycle(chunk);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_error = reader.error();
        m_done = true;
    }
    m_changed.notify_all();
}
