// The two chunk sources: reading records, stepping back, truncation, and
// writing through a file chunk.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/definitions/ChunkStreamBuilder.h"

namespace {

// Type 5 with three payload bytes, then type 418 with none, so both a payload and an empty one are
// read.
std::vector<uint8_t> TwoRecords()
{
    CChunkStreamBuilder stream;
    stream.Record(5, {1, 2, 3}).Record(418, {});
    return stream.bytes;
}

struct FileOf {
    // Writes the bytes and rewinds, so a chunk over `file` reads from the start. The destructor
    // closes the file, which removes it.
    explicit FileOf(const std::vector<uint8_t>& bytes) : file(std::tmpfile())
    {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    ~FileOf() { std::fclose(file); }
    std::FILE* file;
};

template <typename Chunk>
void ExpectRecord(Chunk& chunk, int32_t type, std::vector<uint8_t> payload)
{
    // An ASSERT here returns only from this helper, not from the calling test.
    ASSERT_TRUE(chunk.ReadNext());
    EXPECT_EQ(chunk.m_nType, type);
    ASSERT_EQ(chunk.m_nSize, static_cast<int32_t>(payload.size()));
    EXPECT_EQ(std::vector<uint8_t>(chunk.m_pData, chunk.m_pData + chunk.m_nSize), payload);
}

TEST(ResChunkTest, ReadsStepsBackAndRefusesToWrite)
{
    const std::vector<uint8_t> bytes = TwoRecords();
    CResChunk chunk(bytes.data(), bytes.size());
    ExpectRecord(chunk, 5, {1, 2, 3});
    // Payloads are not copied: this one begins right after the 8-byte header in the caller's
    // memory.
    EXPECT_EQ(chunk.m_pData, bytes.data() + 8) << "payloads point into the memory";
    // StepBack makes the next ReadNext give the same record again.
    chunk.StepBack();
    ExpectRecord(chunk, 5, {1, 2, 3});
    ExpectRecord(chunk, 418, {});
    chunk.StepBack();
    ExpectRecord(chunk, 418, {});
    EXPECT_FALSE(chunk.ReadNext());

    const uint8_t payload[] = {9};
    // A memory chunk cannot write: WriteRecord fails even with a record set.
    chunk.SetRecord(1, 1, payload);
    EXPECT_FALSE(chunk.WriteRecord());
}

TEST(ChunkTest, SizeBeyondTheRemainingBytesEndsTheStream)
{
    // Sizes that a garbage field may hold: one byte too many, and near 4 GiB.
    for (uint32_t size : {4u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        CChunkStreamBuilder stream;
        stream.Record(3, {7});
        // Eleven bytes: an 8-byte header and 3 payload bytes, so a size of 4 is one more than
        // remains.
        CRecordWriter bad(11);
        bad.PutInt32(0, 6);
        bad.PutUInt32(4, size);
        stream.bytes.insert(stream.bytes.end(), bad.Bytes().begin(), bad.Bytes().end());

        CResChunk memory(stream.bytes.data(), stream.bytes.size());
        ExpectRecord(memory, 3, {7});
        // Each source must give the good record first and then stop at the bad header, rather than
        // read past the end.
        EXPECT_FALSE(memory.ReadNext()) << size;

        FileOf file(stream.bytes);
        CFileChunk onDisk(file.file);
        ExpectRecord(onDisk, 3, {7});
        EXPECT_FALSE(onDisk.ReadNext()) << size;
    }
}

TEST(ChunkTest, PartialHeadersEndTheStream)
{
    // All shorter than the 8-byte header: 1, 4 (the type only), 5 and 7 bytes.
    for (size_t length : {1, 4, 5, 7}) {
        const std::vector<uint8_t> bytes(length, 0);
        CResChunk memory(bytes.data(), bytes.size());
        EXPECT_FALSE(memory.ReadNext()) << length;
        FileOf file(bytes);
        CFileChunk onDisk(file.file);
        EXPECT_FALSE(onDisk.ReadNext()) << length;
    }
}

TEST(FileChunkTest, ReadsAndStepsBack)
{
    FileOf file(TwoRecords());
    CFileChunk chunk(file.file);
    ExpectRecord(chunk, 5, {1, 2, 3});
    chunk.StepBack();
    ExpectRecord(chunk, 5, {1, 2, 3});
    ExpectRecord(chunk, 418, {});
    chunk.StepBack();
    ExpectRecord(chunk, 418, {});
    EXPECT_FALSE(chunk.ReadNext());
}

TEST(FileChunkTest, WritesCopiedAndCallerFilledPayloads)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // The writing chunk lives in its own scope and is gone before the same file is rewound and
        // read by a second chunk.
        CFileChunk chunk(file);
        std::vector<uint8_t> payload = {1, 2, 3};
        chunk.SetRecord(5, 3, payload.data());
        payload[0] = 99;  // the chunk holds its own copy
        EXPECT_TRUE(chunk.WriteRecord());

        // A null payload with a size leaves the chunk's own buffer to be filled through Buffer()
        // before writing.
        chunk.SetRecord(418, 2, nullptr);
        std::memcpy(chunk.Buffer(), "\xAB\xCD", 2);
        EXPECT_TRUE(chunk.WriteRecord());

        // A zero-length record must still be written and read back.
        chunk.SetRecord(9, 0, nullptr);
        EXPECT_TRUE(chunk.WriteRecord());
    }
    std::rewind(file);
    CFileChunk reader(file);
    ExpectRecord(reader, 5, {1, 2, 3});
    ExpectRecord(reader, 418, {0xAB, 0xCD});
    ExpectRecord(reader, 9, {});
    EXPECT_FALSE(reader.ReadNext());
    std::fclose(file);
}

TEST(FileChunkTest, WriteToAReadOnlyFileFails)
{
    // Opened for reading only, so the write fails and WriteRecord must report that.
    std::FILE* file = std::fopen("/dev/null", "rb");
    ASSERT_NE(file, nullptr);
    CFileChunk chunk(file);
    const uint8_t payload[] = {1};
    chunk.SetRecord(5, 1, payload);
    EXPECT_FALSE(chunk.WriteRecord());
    std::fclose(file);
}

}  // namespace
