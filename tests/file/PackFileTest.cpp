/*
 * Feeds PackFile with archives built in memory, most tests running both with and without mapping.
 * The helper Pack writes the bytes to a temporary file, opens them and turns a lookup into a
 * string, so a test can compare content and absence in the same way. Several tests damage one
 * field of a record and check that only what depends on it is lost, that a log line appears and
 * that the neighbours stay readable. Others check that each buffer handed out is returned, on the
 * failing paths too.
 */
#include "file/PackFile.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using test::PackEntrySpec;

PackEntrySpec Entry(const std::string& name, const std::string& bytes, bool compress = false)
{
    PackEntrySpec e;
    e.name = name;
    e.bytes = bytes;
    e.compress = compress;
    return e;
}

// Opens bytes as an archive, with and without mapping.
class Pack
{
public:
    // The result of Open is kept instead of checked, because several tests open files that must be
    // refused and still ask the pack for entries afterwards.
    Pack(const std::string& bytes, bool mapping)
    {
        test::WriteFile(m_dir.file("a.gdp"), bytes);
        m_pack = new PackFile(mapping);
        m_pack->AddRef();
        m_result = m_pack->Open(m_dir.file("a.gdp").c_str());
    }
    // The body of a destructor runs before the members are destroyed, so the pack lets go of its
    // file before m_dir clears the directory.
    ~Pack() { m_pack->Release(); }
    PackFile* operator->() { return m_pack; }
    int result() const { return m_result; }
    // The entry's bytes, or "<absent>".
    std::string Read(const char* name)
    {
        const unsigned char* data = nullptr;
        uint32_t size = 0;
        int buffer = m_pack->ReadEntry(CStr(name), data, size);
        // Buffer number 0 means that there is no entry, and the pointer must then be null as well;
        // a leftover pointer gets its own text, so that a comparison with "<absent>" fails. An
        // empty entry has a buffer and gives "".
        if (!buffer)
            return data ? "<pointer without buffer>" : "<absent>";
        std::string out(reinterpret_cast<const char*>(data), size);
        // The bytes are copied first, since the pointer belongs to the buffer and must not be used
        // after it is freed.
        m_pack->FreeBuffer(buffer);
        return out;
    }

private:
    test::TempDir m_dir;
    PackFile* m_pack;
    int m_result;
};

class PackModes : public ::testing::TestWithParam<bool>
{
};

TEST_P(PackModes, ServesStoredAndCompressedEntriesByKey)
{
    std::string big(5000, 'z');
    Pack pack(test::BuildPack({Entry("data/a.txt", "plain"), Entry("data/models/b.bin", big, true),
                               Entry("data/empty", "")}),
              GetParam());
    ASSERT_EQ(0, pack.result());
    EXPECT_EQ(GetParam(), pack->IsMapped());
    EXPECT_EQ("plain", pack.Read("Data\\A.TXT"));
    EXPECT_EQ(big, pack.Read("data/models/b.bin"));
    EXPECT_EQ("", pack.Read("data/empty"));
    EXPECT_EQ("<absent>", pack.Read("data/c.txt"));
    EXPECT_TRUE(pack->HasEntry(CStr("DATA/MODELS/B.BIN")));
    std::vector<CStr> names;
    pack->GetEntryNames(names);
    // The names come back in sorted order, not in the order of the archive, where data/empty was
    // last.
    EXPECT_EQ((std::vector<CStr>{CStr("data/a.txt"), CStr("data/empty"), CStr("data/models/b.bin")}), names);
    EXPECT_EQ(0u, pack->GetBufferCount());
}

TEST_P(PackModes, TheLaterOfTwoRecordsWins)
{
    Pack pack(test::BuildPack({Entry("x", "first"), Entry("x", "second")}), GetParam());
    EXPECT_EQ("second", pack.Read("x"));
}

TEST_P(PackModes, OpenAnswersByTheHeader)
{
    struct Row
    {
        const char* what;
        std::string bytes;
        int result;
        bool entries;
    } rows[] = {
        {"archive", test::BuildPack({Entry("x", "1")}), 0, true},
        {"version 2", test::BuildPack({Entry("x", "1")}, 2), 0, false},
        {"short header", std::string("GDP\x01", 4) + std::string(20, '\0'), 13, false},
        {"other magic", "GDQ" + test::BuildPack({Entry("x", "1")}).substr(3), 13, false},
        {"empty file", "", 13, false},
        {"directory past the end", test::BuildPack({Entry("x", "1")}, 1, 5000), 0, false},
    };
    // A wrong magic or too few bytes for the header give 13. An unexpected version or a directory
    // beyond the end still gives 0, but the pack is then empty, so a result of 0 does not prove
    // that there are entries.
    for (const Row& row : rows)
    {
        Pack pack(row.bytes, GetParam());
        EXPECT_EQ(row.result, pack.result()) << row.what;
        EXPECT_EQ(row.entries, pack->HasEntry(CStr("x"))) << row.what;
    }
}

TEST_P(PackModes, DamagedRecordsAreRefusedWithALogLine)
{
    // The damaged record sits between two good ones, so each row shows what happens both before
    // and after it.
    auto damaged = [](std::function<void(PackEntrySpec&)> damage) {
        PackEntrySpec bad = Entry("bad", "0123456789");
        damage(bad);
        return test::BuildPack({Entry("good", "ok"), bad, Entry("after", "later")});
    };
    // The wrapping row uses offset 100 and length 0xFFFFFFF0, whose 32-bit sum is 84 and would
    // look like a place inside the file. In the last row 44 fixed bytes and the 3 of "bad" give
    // 47, which leaves the zero just outside the record. When the values inside a record are
    // wrong, the next record is still found; when its length or its name cannot be relied on,
    // reading stops there.
    struct Row
    {
        const char* what;
        std::string bytes;
        bool afterReadable;  // whether the record behind the damaged one is still found
    } rows[] = {
        {"offset behind the end", damaged([](PackEntrySpec& e) { e.offset = 1 << 20; }), true},
        {"bytes run past the end", damaged([](PackEntrySpec& e) { e.stored = 1 << 20; }), true},
        {"size wraps around", damaged([](PackEntrySpec& e) { e.offset = 100; e.stored = 0xFFFFFFF0; }), true},
        {"unpacked size beyond any deflate ratio",
         damaged([](PackEntrySpec& e) { e.compress = true; e.unpacked = 0x7FFFFFFF; }), true},
        {"record shorter than its fixed part", damaged([](PackEntrySpec& e) { e.recordLength = 10; }), false},
        {"record longer than the directory", damaged([](PackEntrySpec& e) { e.recordLength = 100000; }), false},
        {"name without its zero byte", damaged([](PackEntrySpec& e) { e.terminate = false; }), false},
        {"name terminator the first byte behind the record",
         damaged([](PackEntrySpec& e) { e.recordLength = 44 + static_cast<int64_t>(e.name.size()); }), false},
    };
    for (const Row& row : rows)
    {
        test::KernelLog log;
        Pack pack(row.bytes, GetParam());
        // Damage to a record does not fail the whole archive: Open answers 0, and the entries
        // before the damage are served.
        EXPECT_EQ(0, pack.result()) << row.what;
        EXPECT_EQ("ok", pack.Read("good")) << row.what;
        EXPECT_EQ("<absent>", pack.Read("bad")) << row.what;
        EXPECT_EQ(row.afterReadable, pack->HasEntry(CStr("after"))) << row.what;
        EXPECT_TRUE(log.Contains("PackFile::Open error")) << row.what;
    }
}

TEST_P(PackModes, ACountBeyondTheDirectoryStopsAtItsEnd)
{
    test::KernelLog log;
    // The count claims a million records where two exist. Both are loaded, and the end of the
    // directory stops the loop.
    Pack pack(test::BuildPack({Entry("a", "1"), Entry("b", "2")}, 1, -1, 1000000), GetParam());
    EXPECT_EQ("1", pack.Read("a"));
    EXPECT_EQ("2", pack.Read("b"));
    EXPECT_TRUE(log.Contains("runs past the directory"));
}

TEST_P(PackModes, ACompressedEntryThatDoesNotInflateToItsSizeIsRefused)
{
    PackEntrySpec garbage = Entry("garbage", "not a zlib stream");
    // The entry is built as stored so that its bytes go in unchanged; only the flag set afterwards
    // claims that they are compressed.
    garbage.compress = false;
    std::string bytes = test::BuildPack({garbage, Entry("short", "abcdef", true)});
    // Mark the first record compressed: its bytes are no zlib stream.
    bytes[36 + 12] = 1;
    PackEntrySpec wrongSize = Entry("wrong", "abcdef", true);
    // The stream inflates to 6 bytes while the record promises 10. A valid stream of the wrong
    // length is refused just like garbage.
    wrongSize.unpacked = 10;
    std::string second = test::BuildPack({wrongSize});
    for (const std::string& archive : {bytes, second})
    {
        test::KernelLog log;
        Pack pack(archive, GetParam());
        EXPECT_EQ("<absent>", pack.Read("garbage"));
        EXPECT_EQ("<absent>", pack.Read("wrong"));
        // Each archive holds only one of the two names, so this log line is what shows that the
        // entry was found and refused, not merely missing.
        EXPECT_TRUE(log.Contains("damaged compressed entry"));
        EXPECT_EQ(0u, pack->GetBufferCount());
    }
}

TEST_P(PackModes, ReadRangeCutsAtTheEnd)
{
    std::string bytes = test::BuildPack({Entry("x", "12345")});
    Pack pack(bytes, GetParam());
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    // Starts two bytes before the end of the file, where the data of the entry lies, and asks for
    // 100. The size comes back as the 2 bytes that exist.
    int n = pack->ReadRange(static_cast<uint32_t>(bytes.size() - 2), 100, size, data);
    ASSERT_NE(0, n);
    EXPECT_EQ(2u, size);
    EXPECT_EQ("45", std::string(reinterpret_cast<const char*>(data), size));
    pack->FreeBuffer(n);
    // A range that starts exactly at the end gives no buffer at all, and the pointer is reset to
    // null.
    EXPECT_EQ(0, pack->ReadRange(static_cast<uint32_t>(bytes.size()), 1, size, data));
    EXPECT_EQ(nullptr, data);
}

INSTANTIATE_TEST_SUITE_P(Mapping, PackModes, ::testing::Bool());

TEST(PackFile, OutOfMemoryRefusesTheEntry)
{
    test::TempDir dir;
    test::WriteFile(dir.file("a.gdp"), test::BuildPack({Entry("x", std::string(3000, 'q'), true)}));
    PackFile* pack = new PackFile(false);
    pack->AddRef();
    ASSERT_EQ(0, pack->Open(dir.file("a.gdp").c_str()));
    for (int nth = 1; nth <= 2; ++nth)
    {
        const unsigned char* data = nullptr;
        uint32_t size = 0;
        // Fails the first allocation in one round and the second in the next. Either way the entry
        // is refused with a null pointer, and the count after the loop shows that no half-made
        // buffer stays behind.
        test::FailAllocation fail(nth);
        EXPECT_EQ(0, pack->ReadEntry(CStr("x"), data, size)) << nth;
        EXPECT_EQ(nullptr, data);
    }
    EXPECT_EQ(0u, pack->GetBufferCount());
    pack->Release();
}

TEST(PackFile, MissingFileAnswers2)
{
    PackFile pack;
    // A file that cannot be opened gives 2, distinct from the 13 of a file that opens but is no
    // archive.
    EXPECT_EQ(2, pack.Open("/nonexistent/dir/a.gdp"));
}

}  // namespace
