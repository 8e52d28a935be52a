/*
 * Reads and writes chunk records in a file the caller opens and owns. Each record is a header
 * holding a little-endian type and size, then that many payload bytes. A read copies the payload
 * into the chunk's own buffer, so m_pData stays valid only until the next ReadNext or SetRecord. A
 * write sends the record staged by SetRecord, header first and then the buffer.
 */
#include "definitions/FileChunk.h"

#include <algorithm>
#include <climits>

#include "definitions/RecordBytes.h"

namespace {

// A size field is only trusted as far as the file really holds bytes: the
// payload grows by at most this much per read, so a garbage size costs no
// more memory than the file has.
constexpr size_t FILE_CHUNK_READ_STEP_BYTES = 64 * 1024;

}  // namespace

void CFileChunk::SetRecord(int32_t type, int32_t size, const uint8_t* payload)
{
    // A negative size becomes an empty record, so m_nSize is never negative afterwards.
    const size_t length = size > 0 ? static_cast<size_t>(size) : 0;
    if (payload)
        m_buffer.assign(payload, payload + length);
    else
        m_buffer.assign(length, 0);
    m_nType = type;
    m_nSize = static_cast<int32_t>(length);
    // Set after assign, because assign may reallocate the buffer and move its data.
    m_pData = m_buffer.data();
}

bool CFileChunk::ReadNext()
{
    uint8_t header[CHUNK_HEADER_BYTES];
    if (std::fread(header, 1, sizeof header, m_pFile) != sizeof header)
        return false;
    const uint32_t size = ReadUInt32(header + 4);
    // A size above INT32_MAX cannot fit m_nSize. After a failed read the chunk has no payload
    // rather than the previous record's.
    if (size > INT32_MAX || !ReadPayload(size)) {
        m_nSize = 0;
        m_pData = nullptr;
        return false;
    }
    m_nType = ReadInt32(header);
    m_nSize = static_cast<int32_t>(size);
    m_pData = m_buffer.data();
    return true;
}

bool CFileChunk::ReadPayload(uint32_t size)
{
    m_buffer.clear();
    // A size field of 200000 grows the buffer to 65536, 131072, 196608 and then 200000 bytes,
    // stopping at the first short read.
    while (m_buffer.size() < size) {
        const size_t done = m_buffer.size();
        const size_t step = std::min<size_t>(size - done, FILE_CHUNK_READ_STEP_BYTES);
        m_buffer.resize(done + step);
        if (std::fread(m_buffer.data() + done, 1, step, m_pFile) != step) {
            m_buffer.clear();
            return false;
        }
    }
    return true;
}

bool CFileChunk::WriteRecord()
{
    CRecordWriter header(CHUNK_HEADER_BYTES);
    header.PutInt32(0, m_nType);
    header.PutInt32(4, m_nSize);
    const size_t size = static_cast<size_t>(m_nSize);
    return std::fwrite(header.Bytes().data(), 1, CHUNK_HEADER_BYTES, m_pFile) == CHUNK_HEADER_BYTES &&
           (size == 0 || std::fwrite(m_buffer.data(), 1, size, m_pFile) == size);
}

void CFileChunk::StepBack()
{
    // Seeks back over the header and payload of the record just read, so the next ReadNext returns
    // that record again.
    std::fseek(m_pFile, -(static_cast<long>(m_nSize) + CHUNK_HEADER_BYTES), SEEK_CUR);
}
