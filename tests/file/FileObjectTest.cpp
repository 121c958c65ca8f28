/*
 * Runs one set of reading tests over five ways to reach the same bytes: a plain file, a mapped
 * file, and pack entries that are stored, compressed or mapped. FileKinds picks the way from its
 * parameter, and the tests then see only a FileObject, so any difference in behaviour between the
 * kinds shows up as a failure of one of them. The separate tests cover what is particular to
 * RawFile, FileProxy and PackEntryFile: direction of access, replacing the target only on a
 * successful close, and how long a pack and its buffers live. Packs are counted by reference, so
 * each test that opens one must also release it.
 */
#include "core/DataSources.h"
#include "file/FileObject.h"
#include "file/PackEntryFile.h"
#include "file/PackFile.h"
#include "file/RawFile.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Bytes that exercise the stream: white space of every kind, 1251 letters,
// an empty line and no final line break.
const std::string kText = " \tabc\n\xcf\xf0\xe8\xe2\xe5\xf2 42 -7 1.5\r\n\r\nlast line";

struct Kind
{
    const char* name;
    std::function<FileObject*(test::TempDir&)> open;
};

// Returns a pack that holds the sample text as its single entry. The caller owns one reference and
// must end with Release, not delete.
PackFile* OpenPack(test::TempDir& dir, bool compress, bool mapping)
{
    test::PackEntrySpec entry;
    entry.name = "data/text.txt";
    entry.bytes = kText;
    entry.compress = compress;
    test::WriteFile(dir.file("p.gdp"), test::BuildPack({entry}));
    PackFile* pack = new PackFile(mapping);
    // This is the caller's own reference, taken before an entry can add and drop its own. Without
    // it, closing the last entry could take the pack away while the test still uses it.
    pack->AddRef();
    EXPECT_EQ(0, pack->Open(dir.file("p.gdp").c_str()));
    return pack;
}

class FileKinds : public ::testing::TestWithParam<int>
{
protected:
    void TearDown() override
    {
        // The entry goes before the reference to its pack, so the pack is still there when the
        // entry gives its buffer back.
        file.reset();
        if (pack)
            pack->Release();
    }
    // Parameters 0 and 1 are the raw file without and with mapping, 2 a stored entry, 3 a
    // compressed one, 4 a stored one in a mapped pack. The returned pointer stays owned by the
    // fixture.
    FileObject* Open()
    {
        test::WriteFile(dir.file("text.txt"), kText);
        switch (GetParam())
        {
        case 0:
        case 1:
        {
            RawFile* raw = new RawFile(GetParam() == 1);
            EXPECT_EQ(0, raw->Open(dir.file("text.txt").c_str(), FILE_MODE_READ));
            EXPECT_EQ(GetParam() == 1, raw->IsMapped());
            file.reset(raw);
            break;
        }
        default:
            pack = OpenPack(dir, GetParam() == 3, GetParam() == 4);
            // The key differs from the packed name in case and in the kind of slash, and must
            // still find the entry.
            file.reset(new PackEntryFile(CStr("Data\\Text.TXT"), pack));
        }
        return file.get();
    }
    test::TempDir dir;
    std::unique_ptr<FileObject> file;
    PackFile* pack = nullptr;
};

TEST_P(FileKinds, ReadTheSameBytes)
{
    FileObject* f = Open();
    ASSERT_TRUE(f->IsOpen());
    EXPECT_EQ(kText.size(), f->GetSize());
    // Four bytes more than the text, so that the read below asks for more than there is and has to
    // report just the size of the file.
    std::string got(kText.size() + 4, '\0');
    EXPECT_EQ(3u, f->Peek(&got[0], 3));
    // Peek fills the buffer without moving the position; the full read that follows would
    // otherwise come out three bytes short.
    EXPECT_EQ(0u, f->Tell());
    EXPECT_EQ(kText.size(), f->Read(&got[0], static_cast<uint32_t>(got.size())));
    EXPECT_EQ(kText, got.substr(0, kText.size()));
    EXPECT_TRUE(f->IsEof());
    EXPECT_EQ(0u, f->Read(&got[0], 1));
}

TEST_P(FileKinds, ReadTheSameTokensNumbersAndLines)
{
    FileObject* f = Open();
    CStr token, word;
    int i = 0, j = 0;
    float x = 0;
    *f >> token >> word >> i >> j >> x;
    EXPECT_EQ(CStr("abc"), token);
    EXPECT_EQ(CStr("\xcf\xf0\xe8\xe2\xe5\xf2"), word);
    EXPECT_EQ(42, i);
    EXPECT_EQ(-7, j);
    EXPECT_FLOAT_EQ(1.5f, x);
    CStr line;
    // After 1.5 the text still holds its line break and an empty line, but the first line returned
    // is the last one, so neither comes back as an empty result.
    EXPECT_EQ(1, f->ReadLine(line));
    EXPECT_EQ(CStr("last line"), line);
    EXPECT_TRUE(f->IsEof());
    // At the end ReadLine still returns 1 and empties the line, so its result cannot end a loop;
    // IsEof has to.
    EXPECT_EQ(1, f->ReadLine(line));
    EXPECT_EQ(CStr(""), line);
    *f >> token;
    EXPECT_EQ(CStr(""), token);
}

TEST_P(FileKinds, SeeksClampToTheFile)
{
    FileObject* f = Open();
    uint32_t size = f->GetSize();
    struct Row
    {
        long offset;
        int origin;
        uint32_t at;
    } rows[] = {{-10, 1, 0}, {5, 0, 5}, {2, 1, 7}, {-1, 2, size - 1}, {200, 0, size}, {-500, 2, 0}};
    // The rows share one file and build on each other: the seek to 5 is what makes a step of 2
    // from the current position land on 7. With 35 bytes of text, -1 from the end gives 34, 200
    // from the start stops at 35, and -500 from the end stops at 0.
    for (const Row& r : rows)
    {
        if (GetParam() == 0 && r.origin == 0 && r.offset < 0)
            continue;  // the system refuses those for unmapped files
        EXPECT_EQ(0, f->Seek(r.offset, r.origin)) << r.offset << " " << r.origin;
        EXPECT_EQ(r.at, f->Tell()) << r.offset << " " << r.origin;
    }
    char c = 0;
    // The text begins with a space, a tab and "ab", so offset 3 is the 'b'. This shows that a seek
    // moves the reading as well as the value of Tell.
    f->Seek(3, 0);
    EXPECT_EQ(1u, f->Read(&c, 1));
    EXPECT_EQ('b', c);
}

std::string KindName(const ::testing::TestParamInfo<int>& info)
{
    // The order must follow the switch in FileKinds::Open, since the parameter is used directly as
    // the index. A new kind needs a name here and a wider range below.
    static const char* const names[] = {"Plain", "Mapped", "PackStored", "PackCompressed", "PackMapped"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileKinds, ::testing::Range(0, 5), KindName);

TEST(RawFile, UnmappedNegativeSeekFromStartIsRefusedAndLogged)
{
    test::TempDir dir;
    test::WriteFile(dir.file("f"), std::string(100, 'x'));
    RawFile f;
    ASSERT_EQ(0, f.Open(dir.file("f").c_str(), FILE_MODE_READ));
    test::KernelLog log;
    // Seeking before the start fails in an unmapped file, while seeking past its end is cut to the
    // size, here from 200 to 100.
    EXPECT_EQ(-1, f.Seek(-10, 0));
    EXPECT_TRUE(log.Contains("Error: could not set file pointer, fileSize = 100"));
    EXPECT_EQ(0, f.Seek(200, 0));
    EXPECT_EQ(100u, f.Tell());
}

TEST(RawFile, StreamWritesNumbersAndTextBackToBack)
{
    test::TempDir dir;
    RawFile f;
    ASSERT_EQ(0, f.Open(dir.file("out.txt").c_str(), FILE_MODE_WRITE));
    f << 5 << 1.5f << "text" << 7u;
    // A null string writes nothing and does no harm to the text already written.
    f << static_cast<const char*>(nullptr);
    EXPECT_EQ(0, f.Close());
    // The float is written with three decimals and nothing separates the values: "5", "1.500",
    // "text", "7".
    EXPECT_EQ("51.500text7", test::ReadFile(dir.file("out.txt")));
}

TEST(RawFile, ModesRefuseTheOtherDirection)
{
    test::TempDir dir;
    test::WriteFile(dir.file("in.txt"), "abc");
    RawFile in;
    ASSERT_EQ(0, in.Open(dir.file("in.txt").c_str(), FILE_MODE_READ));
    EXPECT_EQ(1, in.Open(dir.file("in.txt").c_str(), FILE_MODE_READ));  // already open
    EXPECT_EQ(0u, in.Write("x", 1));
    // The refused block write sets error 6, while the stream operators set 12, in either
    // direction.
    EXPECT_EQ(6u, in.GetError());
    in << 5;
    EXPECT_EQ(12u, in.GetError());
    RawFile out;
    ASSERT_EQ(0, out.Open(dir.file("out.txt").c_str(), FILE_MODE_WRITE));
    int v = 9;
    out >> v;
    EXPECT_EQ(12u, out.GetError());
    // A refused extraction leaves the variable as it was.
    EXPECT_EQ(9, v);
    char c;
    EXPECT_EQ(0u, out.Read(&c, 1));
}

TEST(RawFile, UnmappedTokensHoldAtMost1023Bytes)
{
    test::TempDir dir;
    test::WriteFile(dir.file("long"), std::string(1500, 'a') + " b");
    for (bool mapped : {false, true})
    {
        RawFile f(mapped);
        ASSERT_EQ(0, f.Open(dir.file("long").c_str(), FILE_MODE_READ));
        CStr token;
        f >> token;
        // Without mapping a token is cut at 1023 bytes and the next one goes on where it stopped:
        // 1500 - 1023 = 477. With mapping the token comes whole, so the second one is the single
        // "b".
        EXPECT_EQ(mapped ? 1500 : 1023, token.length());
        f >> token;
        EXPECT_EQ(mapped ? 1 : 477, token.length());
    }
}

TEST(RawFile, CloneReadsTheSameFile)
{
    test::TempDir dir;
    test::WriteFile(dir.file("f"), "0123456789");
    for (bool mapped : {false, true})
    {
        RawFile f(mapped);
        ASSERT_EQ(0, f.Open(dir.file("f").c_str(), FILE_MODE_READ));
        f.Seek(4, 0);
        std::unique_ptr<FileObject> copy(f.Clone());
        ASSERT_TRUE(copy->IsOpen());
        EXPECT_EQ(10u, copy->GetSize());
        char buf[3] = {};
        EXPECT_EQ(3u, copy->Read(buf, 3));
        // The clone starts at the position of its source, 4, not at the beginning of the file.
        EXPECT_EQ("456", std::string(buf, 3));
    }
}

TEST(RawFile, AFailedWriteLeavesTheOldFile)
{
    test::TempDir dir;
    std::string target = dir.file("keep.txt");
    test::WriteFile(target, "old content");
    RawFile f;
    ASSERT_EQ(0, f.Open(target.c_str(), FILE_MODE_WRITE));
    EXPECT_EQ("old content", test::ReadFile(target));  // nothing touched while writing
    {
        test::FileFault fault(FILECALL_WRITE, "~pv", ERROR_DISK_FULL);
        EXPECT_EQ(0u, f.Write("new", 3));
        EXPECT_EQ(ERROR_DISK_FULL, f.GetError());
    }
    // The fault is already lifted here, so the close fails because of the earlier write. One
    // failed write is enough to keep the target from being replaced.
    EXPECT_NE(0, f.Close());
    EXPECT_EQ("old content", test::ReadFile(target));
    auto entries = std::filesystem::directory_iterator(dir.path());
    EXPECT_EQ(1, std::distance(begin(entries), end(entries)));  // no temporary file left
}

TEST(RawFile, AFailedCloseOrDiscardLeavesTheOldFile)
{
    test::TempDir dir;
    std::string target = dir.file("keep.txt");
    test::WriteFile(target, "old");
    {
        RawFile f;
        ASSERT_EQ(0, f.Open(target.c_str(), FILE_MODE_WRITE));
        EXPECT_EQ(3u, f.Write("new", 3));
        // The write itself went well; only closing fails. The new content may replace the old one
        // only after that step has succeeded too.
        test::FileFault fault(FILECALL_CLOSE, "~pv", ERROR_WRITE_FAULT);
        EXPECT_NE(0, f.Close());
    }
    EXPECT_EQ("old", test::ReadFile(target));
    RawFile g;
    ASSERT_EQ(0, g.Open(target.c_str(), FILE_MODE_WRITE));
    g.Write("new", 3);
    g.Discard();
    // After Discard the close reports failure, so a caller cannot take a dropped write for a
    // finished one.
    EXPECT_NE(0, g.Close());
    EXPECT_EQ("old", test::ReadFile(target));
    RawFile h;
    ASSERT_EQ(0, h.Open(target.c_str(), FILE_MODE_WRITE));
    h.Write("new", 3);
    EXPECT_EQ(0, h.Close());
    EXPECT_EQ("new", test::ReadFile(target));
}

TEST(RawFile, AReadOnlyTargetRefusesToOpenForWriting)
{
    test::TempDir dir;
    std::string target = dir.file("ro.txt");
    test::WriteFile(target, "old");
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    RawFile f;
    // The refusal comes at Open, although the target is not touched until the close, so no work is
    // done in vain.
    EXPECT_EQ(1, f.Open(target.c_str(), FILE_MODE_WRITE));
    EXPECT_EQ(ERROR_ACCESS_DENIED, f.GetError());
    // Windows does not delete a read-only file, so the attribute has to go before the directory
    // can be cleared.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileProxy, WithoutAFileAnswersNeutralValues)
{
    FileProxy p;
    char c;
    CStr line;
    int v = 3;
    EXPECT_EQ(4312u, p.GetError());
    EXPECT_TRUE(p.IsEof());
    EXPECT_FALSE(p.IsOpen());
    EXPECT_EQ(-1, p.Seek(0, 0));
    EXPECT_EQ(-1, p.Close());
    EXPECT_EQ(0u, p.Read(&c, 1));
    EXPECT_EQ(0, p.ReadLine(line));
    EXPECT_EQ(nullptr, p.Clone());
    // The extraction does nothing without a file, so v keeps its 3.
    p >> v;
    EXPECT_EQ(3, v);
}

TEST(PackEntryFile, CloseGivesTheBufferBack)
{
    test::TempDir dir;
    PackFile* pack = OpenPack(dir, true, false);
    {
        PackEntryFile a(CStr("data/text.txt"), pack);
        PackEntryFile b(CStr("data/text.txt"), pack);
        // Two open entries of the same name take a buffer each; they do not share one.
        EXPECT_EQ(2u, pack->GetBufferCount());
        a.Close();
        EXPECT_FALSE(a.IsOpen());
        EXPECT_EQ(1u, pack->GetBufferCount());
        char c;
        EXPECT_EQ(0u, a.Read(&c, 1));
        EXPECT_EQ(1, a.Flush());
        EXPECT_EQ(0u, b.Write("x", 1));
        std::unique_ptr<FileObject> clone(b.Clone());
        // The clone of an entry starts closed even though b is open, unlike the clone of a
        // RawFile.
        EXPECT_FALSE(clone->IsOpen());
    }
    // Entry b was not closed by hand; leaving the block gave its buffer back.
    EXPECT_EQ(0u, pack->GetBufferCount());
    pack->Release();
}

// The data sources may let a pack go while an entry of it is open (a reload
// of the file system): the entry keeps the pack, its mapping and its buffer.
class PackEntryKeepsItsPack : public ::testing::TestWithParam<int>
{
};

TEST_P(PackEntryKeepsItsPack, AfterTheOwnerLetsGo)
{
    test::TempDir dir;
    PackFile* pack = OpenPack(dir, GetParam() == 1, GetParam() == 2);
    PackEntryFile entry(CStr("data/text.txt"), pack);
    std::unique_ptr<FileObject> clone(entry.Clone());
    std::string got(kText.size(), '\0');
    ASSERT_EQ(3u, entry.Read(&got[0], 3));
    // Drops the reference of the test in the middle of reading. The remaining 32 of 35 bytes must
    // still come from the buffer or the mapping.
    pack->Release();
    EXPECT_EQ(kText.size() - 3, entry.Read(&got[3], static_cast<uint32_t>(kText.size())));
    EXPECT_EQ(kText, got);
    entry.Close();
    // The clone's reference still holds the pack; it goes with the clone.
    EXPECT_TRUE(entry.Open(pack, CStr("data/text.txt")));
    clone.reset();
    entry.Close();
    EXPECT_FALSE(entry.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(StoredCompressedMapped, PackEntryKeepsItsPack, ::testing::Values(0, 1, 2));

}  // namespace
