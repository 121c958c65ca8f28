/*
 * Checks ChunkFile from both sides: what it writes is compared byte for byte with containers built
 * by hand here, and those same containers, whole or damaged, are fed to its readers. Container,
 * NameBlock and Version form an independent model of the format, so a mistake shared by writer and
 * reader still shows up. The later tests inject failing writes, short reads and failed
 * allocations, and then look at both the return code and what is left on disk. Name and version
 * travel as ordinary chunks with the ids 0xF001 and 0xF002, which a reader needs and a writer puts
 * last.
 */
#include "file/ChunkFile.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <zlib.h>

namespace {

using test::PutU32;

// The container exactly as its rules lay it out: header, directory with
// offsets counted from the start, the chunks back to back.
std::string Container(const std::vector<std::pair<uint32_t, std::string>>& chunks, bool crc)
{
    // Seven characters and the zero pushed next make eight bytes; with the four-byte count the
    // header is 12 bytes long.
    std::string out = "ecbnt,t";
    out.push_back('\0');
    PutU32(out, static_cast<uint32_t>(chunks.size()));
    // Each directory record takes 16 bytes (id, size, offset, checksum), so data starts right
    // behind the last record. With three chunks that is 12 + 3 * 16 = 60.
    uint32_t offset = 12 + 16 * static_cast<uint32_t>(chunks.size());
    std::string data;
    for (auto& c : chunks)
    {
        PutU32(out, c.first);
        PutU32(out, static_cast<uint32_t>(c.second.size()));
        PutU32(out, offset);
        // The checksum covers the chunk's data alone, not its record. Without checksums the field
        // is still present and holds 0, so offsets are the same in both forms.
        PutU32(out, crc ? static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(c.second.data()),
                                                      static_cast<uInt>(c.second.size())))
                        : 0);
        // An empty chunk does not advance the offset, so it shares its offset with the chunk that
        // follows.
        offset += static_cast<uint32_t>(c.second.size());
        data += c.second;
    }
    return out + data;
}

// Pads to the fixed 30 bytes of a name chunk. The name must not exceed 30 characters, because the
// unsigned subtraction would wrap to a huge count.
std::string NameBlock(const std::string& name)
{
    return name + std::string(30 - name.size(), '\0');
}

std::string Version(uint32_t v)
{
    std::string out;
    PutU32(out, v);
    return out;
}

// The test framework builds a new fixture object for each test, so each one works in its own
// directory and can reuse short file names.
class ChunkFileTest : public ::testing::Test
{
protected:
    std::string Path(const char* name) { return dir.file(name); }
    test::TempDir dir;
};

TEST_F(ChunkFileTest, WritesTheLayoutOfItsRules)
{
    ChunkFile f;
    ASSERT_EQ(CHUNK_OK, f.Open(Path("m.gsm").c_str(), CHUNK_WRITE));
    f.SetName("GSM");
    f.SetVersion(3);
    ASSERT_EQ(CHUNK_OK, f.AddChunk(1));
    ASSERT_EQ(CHUNK_OK, f.AppendData(1, 4, "ABCD"));
    ASSERT_EQ(CHUNK_OK, f.AppendDataRef(1, 4, "EFGH"));
    ASSERT_EQ(CHUNK_OK, f.Close());
    // The name and version were set before chunk 1 was added, yet they are expected behind it:
    // their place does not depend on the order of calls. The two appends, one by AppendData and
    // one by AppendDataRef, must join into one chunk of eight bytes.
    std::string expected = Container({{1, "ABCDEFGH"}, {0xF001, NameBlock("GSM")}, {0xF002, Version(3)}}, false);
    // 60 bytes of header and directory, 8 of data, 30 of name and 4 of version make 102. This
    // guards the model itself before the file is compared with it.
    ASSERT_EQ(102u, expected.size());
    EXPECT_EQ(expected, test::ReadFile(Path("m.gsm")));
    // The offset is the third field of a record, 8 bytes into the first one, which begins at 12.
    EXPECT_EQ(60u, test::GetU32(expected, 12 + 8));
}

TEST_F(ChunkFileTest, RoundTripsByteForByteInBothWriteModes)
{
    for (int mode : {CHUNK_WRITE, CHUNK_WRITE_CRC})
    {
        // The ids are deliberately unsorted and one chunk is empty, so a writer that sorted its
        // directory or dropped empty chunks would fail the comparison.
        std::string original = Container(
            {{7, "seven"}, {2, std::string(1000, '\xe9')}, {9, ""}, {0xF001, NameBlock("TILEMAP")}, {0xF002, Version(12)}},
            mode == CHUNK_WRITE_CRC);
        test::WriteFile(Path("a.bin"), original);
        ChunkFile in;
        ASSERT_EQ(CHUNK_OK, in.Open(Path("a.bin").c_str(), CHUNK_READ_MAPPED));
        const char* name = nullptr;
        uint32_t version = 0;
        ASSERT_EQ(CHUNK_OK, in.GetName(name));
        ASSERT_EQ(CHUNK_OK, in.GetVersion(version));
        EXPECT_STREQ("TILEMAP", name);
        EXPECT_EQ(12u, version);
        ChunkFile out;
        ASSERT_EQ(CHUNK_OK, out.Open(Path("b.bin").c_str(), mode));
        out.SetName(name);
        out.SetVersion(version);
        // The chunks are added in the order they have in the original. The final comparison
        // depends on this, since the directory and the data follow the order of AddChunk.
        for (uint32_t id : {7u, 2u, 9u})
        {
            ChunkInfo info;
            ASSERT_EQ(CHUNK_OK, in.GetChunkInfo(id, info));
            EXPECT_EQ(id, info.id);
            out.AddChunk(id);
            out.AppendDataRef(id, info.size, info.data);
        }
        // The writer closes before the reader. The pointers given to AppendDataRef and SetName
        // came from the mapped input, so the input has to stay open until the output is finished.
        ASSERT_EQ(CHUNK_OK, out.Close());
        EXPECT_EQ(CHUNK_OK, in.Close());
        EXPECT_EQ(original, test::ReadFile(Path("b.bin"))) << mode;
    }
}

TEST_F(ChunkFileTest, ReadsThroughTheDataSourcesAndMapped)
{
    test::WriteFile(Path("c.bin"), Container({{5, "hello"}, {0xF001, NameBlock("RIV")}, {0xF002, Version(1)}}, false));
    for (int mode : {CHUNK_READ, CHUNK_READ_MAPPED, CHUNK_READ2, CHUNK_READ_MAPPED2})
    {
        ChunkFile f;
        ASSERT_EQ(CHUNK_OK, f.Open(Path("c.bin").c_str(), mode)) << mode;
        char buf[5];
        EXPECT_EQ(CHUNK_OK, f.ReadChunk(5, buf));
        EXPECT_EQ("hello", std::string(buf, 5));
        const void* data = nullptr;
        EXPECT_EQ(CHUNK_OK, f.GetChunkData(5, data));
        EXPECT_EQ(0, memcmp(data, "hello", 5));
        EXPECT_EQ(CHUNK_NO_SUCH_CHUNK, f.ReadChunk(6, buf));
        // A file open for reading answers the writing calls with the same code as an object with
        // no file at all.
        EXPECT_EQ(CHUNK_NOT_OPEN, f.AddChunk(8));
        EXPECT_EQ(CHUNK_NOT_OPEN, f.SetName("x"));
    }
}

TEST_F(ChunkFileTest, WritersAnswerTheirCodes)
{
    ChunkFile f;
    const char* name;
    EXPECT_EQ(CHUNK_NOT_OPEN, f.GetName(name));
    EXPECT_EQ(CHUNK_NOT_OPEN, f.Close());
    // An unknown mode is refused, and the refusal leaves the object usable: the next Open on it
    // succeeds.
    EXPECT_EQ(CHUNK_FAILED, f.Open(Path("x").c_str(), 6));
    ASSERT_EQ(CHUNK_OK, f.Open(Path("x").c_str(), CHUNK_WRITE_CRC));
    EXPECT_EQ(CHUNK_OK, f.AddChunk(1));
    EXPECT_EQ(CHUNK_EXISTS, f.AddChunk(1));
    // Appending does not create a chunk; AddChunk has to come first for each id.
    EXPECT_EQ(CHUNK_NO_SUCH_CHUNK, f.AppendData(2, 1, "a"));
    ChunkInfo info;
    // The reading calls are refused during a write, even for a chunk that was just added.
    EXPECT_EQ(CHUNK_NOT_OPEN, f.GetChunkInfo(1, info));
    EXPECT_EQ(CHUNK_NOT_OPEN, f.GetName(name));
    EXPECT_EQ(CHUNK_OK, f.Close());
}

TEST_F(ChunkFileTest, LongNamesKeepTheirFirst29Characters)
{
    ChunkFile f;
    ASSERT_EQ(CHUNK_OK, f.Open(Path("n").c_str(), CHUNK_WRITE));
    // Of the 40 characters 29 survive, because the block of 30 bytes must end in a zero.
    f.SetName(std::string(40, 'N').c_str());
    f.AddChunk(1);
    ASSERT_EQ(CHUNK_OK, f.Close());
    ASSERT_EQ(CHUNK_OK, f.Open(Path("n").c_str(), CHUNK_READ_MAPPED));
    const char* name;
    f.GetName(name);
    EXPECT_EQ(std::string(29, 'N'), name);
    // Three records (chunk 1, name, version) put the data at 60. Chunk 1 is empty, so the name
    // block starts exactly there.
    EXPECT_EQ(NameBlock(std::string(29, 'N')), test::ReadFile(Path("n")).substr(12 + 3 * 16, 30));
}

TEST_F(ChunkFileTest, ClosingWithoutChunksLeavesAnEmptyFile)
{
    test::WriteFile(Path("e"), "something old");
    ChunkFile f;
    ASSERT_EQ(CHUNK_OK, f.Open(Path("e").c_str(), CHUNK_WRITE));
    // A name alone does not count as content. Without an AddChunk the close succeeds and the old
    // bytes are replaced by nothing, not by a container that holds only a name.
    f.SetName("X");
    EXPECT_EQ(CHUNK_OK, f.Close());
    EXPECT_EQ("", test::ReadFile(Path("e")));
}

TEST_F(ChunkFileTest, DamagedFilesAreRefused)
{
    std::string good = Container({{1, "abcd"}, {0xF001, NameBlock("SFF")}, {0xF002, Version(2)}}, false);
    std::string farChunk = good;
    farChunk[12 + 8] = '\x7f';  // first chunk's offset far outside the file
    std::string hugeChunk = good;
    // The size field of the first record becomes 0xFFFFFFFF. Added to the offset 60 in 32 bits it
    // would wrap to 59, which lies inside the file, so a bounds check must not rely on that sum.
    hugeChunk.replace(12 + 4, 4, "\xff\xff\xff\xff");
    // All 30 bytes are letters, so no zero ends the name. This is accepted, and the reader is
    // expected to hand out only the first 29.
    std::string longName = Container({{0xF001, std::string(30, 'L')}, {0xF002, Version(2)}}, false);
    struct Row
    {
        const char* what;
        std::string bytes;
        int result;
    } rows[] = {
        {"eleven bytes", good.substr(0, 11), CHUNK_NOT_CHUNK_FILE},
        {"wrong magic", "ecbnt.t" + good.substr(7), CHUNK_NOT_CHUNK_FILE},
        {"no version chunk", Container({{0xF001, NameBlock("A")}}, false), CHUNK_NOT_CHUNK_FILE},
        {"short version chunk", Container({{0xF001, NameBlock("A")}, {0xF002, "\x01\x02"}}, false),
         CHUNK_NOT_CHUNK_FILE},
        {"directory beyond the file", good.substr(0, 8) + "\x09\x00\x00\x00" + good.substr(12, 40),
         CHUNK_TRUNCATED},
        {"chunk offset outside the file", farChunk, CHUNK_TRUNCATED},
        {"chunk size outside the file", hugeChunk, CHUNK_TRUNCATED},
        {"name without a zero", longName, CHUNK_OK},
    };
    for (const Row& row : rows)
        for (int mode : {CHUNK_READ, CHUNK_READ_MAPPED})
        {
            test::WriteFile(Path("bad"), row.bytes);
            test::KernelLog log;
            ChunkFile f;
            EXPECT_EQ(row.result, f.Open(Path("bad").c_str(), mode)) << row.what;
            // A refused Open must leave the object closed; only the row that expects success may
            // leave it open.
            EXPECT_EQ(row.result == CHUNK_OK, f.IsOpen()) << row.what;
            if (row.result == CHUNK_TRUNCATED)
            {
                EXPECT_TRUE(log.Contains("ChunkFile::Open error")) << row.what;
            }
            const char* name = nullptr;
            if (row.result == CHUNK_OK && f.GetName(name) == CHUNK_OK)
            {
                EXPECT_EQ(std::string(29, 'L'), name);
            }
        }
}

TEST_F(ChunkFileTest, MissingFilesAnswerByMode)
{
    // The same missing file gives different codes: CHUNK_IO_ERROR for plain reading and
    // CHUNK_CANNOT_OPEN for mapping. An empty file differs too, since it cannot be mapped but can
    // be read and found to lack a header.
    ChunkFile f;
    EXPECT_EQ(CHUNK_IO_ERROR, f.Open(Path("none").c_str(), CHUNK_READ));
    EXPECT_EQ(CHUNK_CANNOT_OPEN, f.Open(Path("none").c_str(), CHUNK_READ_MAPPED));
    // A missing directory is reported when the write is opened, before any chunk has been
    // collected.
    EXPECT_EQ(CHUNK_IO_ERROR, f.Open(Path("nodir/x").c_str(), CHUNK_WRITE));
    test::WriteFile(Path("empty"), "");
    EXPECT_EQ(CHUNK_CANNOT_OPEN, f.Open(Path("empty").c_str(), CHUNK_READ_MAPPED));
    EXPECT_EQ(CHUNK_NOT_CHUNK_FILE, f.Open(Path("empty").c_str(), CHUNK_READ));
}

TEST_F(ChunkFileTest, AFailedWriteKeepsTheOldFile)
{
    test::WriteFile(Path("keep"), "old");
    ChunkFile f;
    ASSERT_EQ(CHUNK_OK, f.Open(Path("keep").c_str(), CHUNK_WRITE));
    f.SetName("X");
    f.AddChunk(1);
    f.AppendData(1, 3, "new");
    test::KernelLog log;
    {
        // The limit of 20 falls between the 12-byte header and the data at 60, so part of the
        // output is already written when the failure comes.
        test::FileFault fault(FILECALL_WRITE, "~pv", 0, 20);  // the disk fills up inside the directory
        EXPECT_EQ(CHUNK_FAILED, f.Close());
    }
    EXPECT_EQ("old", test::ReadFile(Path("keep")));
    EXPECT_TRUE(log.Contains("ChunkFile::Close error"));
}

TEST_F(ChunkFileTest, AnAbandonedWriteLeavesTheOldFileAndNoTemporary)
{
    test::WriteFile(Path("keep"), "old");
    ChunkFile f;
    ASSERT_EQ(CHUNK_OK, f.Open(Path("keep").c_str(), CHUNK_WRITE));
    f.AddChunk(1);
    f.AppendData(1, 3, "new");
    test::KernelLog log;
    // Finish(false) gives the write up: it answers CHUNK_FAILED, closes the object and logs the
    // same line as a failed Close.
    EXPECT_EQ(CHUNK_FAILED, f.Finish(false));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ("old", test::ReadFile(Path("keep")));
    // Only the old file may remain in the directory, so leftovers of the abandoned write under any
    // name would be caught.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "keep");
    EXPECT_TRUE(log.Contains("ChunkFile::Close error"));
    // The object takes the next write as usual.
    ASSERT_EQ(CHUNK_OK, f.Open(Path("keep").c_str(), CHUNK_WRITE));
    f.AddChunk(1);
    f.AppendData(1, 3, "new");
    EXPECT_EQ(CHUNK_OK, f.Finish(true));
    EXPECT_NE("old", test::ReadFile(Path("keep")));
}

TEST_F(ChunkFileTest, AShortReadThroughTheDataSourcesIsRefused)
{
    test::WriteFile(Path("s"), Container({{1, "abcd"}, {0xF001, NameBlock("A")}, {0xF002, Version(1)}}, false));
    // The file is 98 bytes long and its directory ends at 60, so a read cut at 30 stops in the
    // middle of the directory.
    test::FileFault fault(FILECALL_READ, "/s", 0, 30);
    ChunkFile f;
    EXPECT_EQ(CHUNK_IO_ERROR, f.Open(Path("s").c_str(), CHUNK_READ));
    EXPECT_FALSE(f.IsOpen());
}

TEST_F(ChunkFileTest, RunningOutOfMemoryFailsCleanly)
{
    test::WriteFile(Path("m"), Container({{1, "abcd"}, {0xF001, NameBlock("A")}, {0xF002, Version(1)}}, false));
    // Each round fails a later allocation on a new object, so the different points of failure
    // inside Open are reached one after another.
    for (int nth = 1; nth <= 3; ++nth)
    {
        ChunkFile f;
        int rc;
        {
            // The block ends the fault before the checks below run, because they may allocate
            // memory themselves.
            test::FailAllocation fail(nth);
            rc = f.Open(Path("m").c_str(), CHUNK_READ);
        }
        if (rc == CHUNK_OK)
            break;  // past the allocations that can fail
        EXPECT_EQ(CHUNK_IO_ERROR, rc) << nth;
        EXPECT_FALSE(f.IsOpen());
    }
    ChunkFile w;
    ASSERT_EQ(CHUNK_OK, w.Open(Path("w").c_str(), CHUNK_WRITE));
    w.AddChunk(1);
    {
        test::FailAllocation fail(1);
        EXPECT_EQ(CHUNK_FAILED, w.AppendData(1, 4, "abcd"));
    }
    // A failed append does not spoil the write: the same call can be repeated, and the file still
    // closes well.
    EXPECT_EQ(CHUNK_OK, w.AppendData(1, 4, "abcd"));
    EXPECT_EQ(CHUNK_OK, w.Close());
}

}  // namespace
