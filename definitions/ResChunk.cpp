/*
 * Walks a chunk stream held in memory by a read position. Before pointing m_pData into the bytes,
 * it checks each header field and payload against the bytes that are left. Writing is refused.
 */
#include "definitions/ResChunk.h"

#include <climits>

#include "definitions/RecordBytes.h"

void CResChunk::SetRecord(int32_t, int32_t, const uint8_t*)
{
    // Memory given to us is read-only.
}

bool CResChunk::ReadNext()
{
    if (m_nLength - m_nPosition < 4)
        return false;
    const int32_t type = ReadInt32(m_pBase + m_nPosition);
    m_nPosition += 4;
    if (m_nLength - m_nPosition < 4)
        return false;
    const uint32_t size = ReadUInt32(m_pBase + m_nPosition);
    m_nPosition += 4;
    // Comparing with the bytes left, rather than adding the size to the position, cannot wrap
    // around on a huge size field.
    if (size > m_nLength - m_nPosition || size > INT32_MAX)
        return false;
    m_nType = type;
    m_nSize = static_cast<int32_t>(size);  // fits: no more than the bytes in memory
    m_pData = m_pBase + m_nPosition;
    m_nPosition += size;
    return true;
}

bool CResChunk::WriteRecord()
{
    return false;
}

void CResChunk::StepBack()
{
    const size_t record = static_cast<size_t>(m_nSize) + CHUNK_HEADER_BYTES;
    // Moves back only when the position is at least one record in, so it never goes before the
    // start.
    if (m_nPosition >= record)
        m_nPosition -= record;
}
