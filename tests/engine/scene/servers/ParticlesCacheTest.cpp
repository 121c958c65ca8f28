// The particles server's effect cache: writing it from the items, reading it
// back, the fall-back to the references, and damaged files.
#include "ParticlesTestSupport.h"

#include "particles/ParticleForces.h"
#include "core/DataSources.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using test::CacheFile;
using test::EffectRecord;
using test::Field;
using test::FakeSystem;
using test::PatternDesc;
using Names = std::vector<std::string>;

// Adds readers for what a loaded FakeSystem holds and builders for the byte records of the cache
// file, so that a test can compare whole records instead of single fields.
class ParticlesCache : public test::ParticlesTest
{
protected:
    // Null when the item's system is of another class, for example one read from a "Quad" record.
    FakeSystem* Fake(int id) { return dynamic_cast<FakeSystem*>(particles->GetSystem(id)); }
    // The 620 bytes of the effect description. The id must belong to a FakeSystem, as the pointer
    // is used unchecked.
    std::string DescOf(int id) { return std::string(reinterpret_cast<const char*>(Fake(id)->record.bytes), 620); }
    // Fills the whole record with one byte value, so that swapped or shifted records are told
    // apart: Record(0x41) and Record(0x42) differ in each byte.
    static AttractorDesc Record(uint8_t b)
    {
        AttractorDesc a;
        std::memset(a.bytes, b, sizeof a.bytes);
        return a;
    }
    static std::string Bytes(const AttractorDesc& a) { return std::string(reinterpret_cast<const char*>(a.bytes), 216); }
    void Load(ResourceServer::ItemRefs refs = {}) { particles->LoadItemRefs(refs); }
    // The flag is reached through a free function and not through the server, so it can be read
    // whichever server is current.
    bool CacheLoaded() const { return GetParticlesServerState().cacheLoaded; }

    // A range record: min, max, the third float and the mode word.
    static std::string Range(float a, float b, float c, int32_t mode)
    {
        std::string out;
        test::PutF32(out, a);
        test::PutF32(out, b);
        test::PutF32(out, c);
        test::PutI32(out, mode);
        return out;
    }
    // Lays out an attractor record: the name in bytes 0-49, the class name in 50-99, zeros up to
    // 199 and the tail from 200. The tail must be 16 bytes long, the size of a Range, to give the
    // full 216.
    static std::string Attractor(const std::string& name, const std::string& className, const std::string& tail)
    {
        std::string out = Field(name, 50) + Field(className, 50);
        out.resize(200, '\0');
        return out + tail;
    }
};

// Covers the three lengths that matter to a 50-byte name field: a short name, one that fills the
// field with no room for a terminator, and one of 51 characters that comes back without its last.
TEST_F(ParticlesCache, SavedCacheHasTheFormatsBytesAndReadsBackTheSameItems)
{
    const std::string name50(50, 'n');
    const std::string name51 = std::string(50, 'm') + "X";
    ASSERT_EQ(particles->AddItem("file:fx/a.xml", "a"), 0);
    ASSERT_EQ(particles->AddItem("file:fx/b.xml", name50.c_str()), 1);
    ASSERT_EQ(particles->AddItem("file:fx/c.xml", name51.c_str()), 2);
    const std::string descs[3] = {PatternDesc("Fake", 0x11), PatternDesc("Fake", 0x22), PatternDesc("Fake", 0x33)};
    for (int id = 0; id < 3; ++id)
        std::memcpy(Fake(id)->record.bytes, descs[id].data(), 620);
    // Only the first item gets attractors, which makes the records unequal in length: 674 + 2 *
    // 216 = 1106 bytes against 674 for the others. A reader that ignored the attractor count would
    // start the second record at the wrong place.
    Fake(0)->attractorRecords = {Record(0x41), Record(0x42)};

    ASSERT_TRUE(particles->SaveEffectCache());
    std::string expected = CacheFile(2, {EffectRecord("a", descs[0], {Bytes(Record(0x41)), Bytes(Record(0x42))}),
                                         EffectRecord(name50, descs[1]),
                                         EffectRecord(name51.substr(0, 50), descs[2])});
    EXPECT_EQ(ReadCache(), expected);

    // The new server starts without items and Load gets no references, so whatever is listed below
    // came out of the file.
    NewServer();
    Load();
    EXPECT_TRUE(CacheLoaded());
    EXPECT_EQ(ItemNames(), (Names{"a", name50, name51.substr(0, 50)}));
    for (int id = 0; id < 3; ++id)
    {
        ASSERT_NE(Fake(id), nullptr) << id;
        EXPECT_EQ(DescOf(id), descs[id]) << id;
        EXPECT_EQ(particles->GetItemSource(id), particles->GetItemName(id)) << "a cached item's path is its name";
    }
    ASSERT_EQ(Fake(0)->attractorRecords.size(), 2u);
    EXPECT_EQ(Bytes(Fake(0)->attractorRecords[1]), Bytes(Record(0x42)));
    EXPECT_TRUE(Fake(1)->attractorRecords.empty());
}

TEST_F(ParticlesCache, PointAttractorKeepsItsRangeRecordOtherClassesIgnoreIt)
{
    const std::string magnitude = Range(1.5f, 2.5f, 1.5707964f, 0);
    // A byte pattern that no zero fill could produce, so its absence after saving shows that the
    // Space attractor dropped it.
    const std::string stray(16, '\x7F');
    // Only the first six bytes of the description are overwritten, where the effect's name begins.
    // The class stays "Quad", so the attractors are read into real objects and not kept as raw
    // bytes.
    WriteCache(CacheFile(2, {EffectRecord("sparks", PatternDesc("Quad", 0).replace(0, 6, Field("sparks", 6)),
                                          {Attractor("p", "Point", magnitude), Attractor("s", "Space", stray)})}));
    Load();
    ParticleSystem* system = particles->GetSystem(0);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->GetAttractors().size(), 2u);
    const PointAttractor* point = dynamic_cast<const PointAttractor*>(system->GetAttractors()[0]);
    ASSERT_NE(point, nullptr);
    EXPECT_FLOAT_EQ(point->m_magnitude.min, 1.5f);
    EXPECT_FLOAT_EQ(point->m_magnitude.max, 2.5f);
    EXPECT_EQ(system->GetAttractors()[1]->GetClass(), CStr("Space"));

    ASSERT_TRUE(particles->SaveEffectCache());
    std::string saved = ReadCache();
    // Version and count take 8 bytes, the item name 50, the description 620 and the attractor
    // count 4, so the attractors start at 682 and 898. The point's range is then at 882 and the
    // file ends at 1114.
    const size_t first = 8 + 50 + 620 + 4;
    ASSERT_EQ(saved.size(), first + 2 * 216);
    EXPECT_EQ(saved.substr(first + 200, 16), magnitude);
    EXPECT_NE(saved.substr(first + 216 + 200, 16), stray) << "a Space attractor carries nothing in bytes 200-215";
}

// Writes the description at literal offsets instead of through a struct, which pins the file
// layout itself. Each checked field gets a value of its own where it can, so a field read from a
// neighbour's place is noticed.
TEST_F(ParticlesCache, RecordBuiltFromTheLayoutReadsBackFieldByField)
{
    std::string d(620, '\0');
    // Overwrites in place, so the record stays 620 bytes long as long as the offset plus the
    // length does not pass the end.
    auto put = [&d](size_t at, const std::string& bytes) { d.replace(at, bytes.size(), bytes); };
    auto i32 = [](int32_t v) { std::string s; test::PutI32(s, v); return s; };
    auto f32 = [](float v) { std::string s; test::PutF32(s, v); return s; };
    put(0, Field("smoke", 50));
    put(50, Field("Quad", 50));
    put(100, "\x01");
    put(104, i32(7));
    put(109, "\x01");
    put(112, f32(2.5f));
    put(116, i32(12));
    put(120, f32(1) + f32(2) + f32(3));
    put(156, i32(int32_t(0xFF102030u)));
    // The last of the 20 size keys, at 236 + 76 = 312, directly ahead of the blend mode at 316.
    // Testing the last key checks the table's start, stride and length together.
    put(236 + 4 * 19, f32(0.75f));
    put(316, i32(3));
    put(322, "\x01");
    put(324, f32(1.25f));
    put(328, "\x01");
    put(336, i32(0));
    // The texture name field is 52 bytes, not 50 like the other names, and ends where the shader
    // type starts at 392.
    put(340, Field("smoke.tga", 52));
    put(392, i32(1));
    put(396, f32(20));
    put(412, i32(150));
    put(416, f32(0.5f) + f32(1.5f));
    put(440, Range(-1, 1, 1.5707964f, 0));
    put(488, i32(1));
    put(540, f32(0.25f));
    // Six floats, the lower corner and then the upper one, filling bytes 544 to 567.
    put(544, f32(-4) + f32(-5) + f32(-6) + f32(4) + f32(5) + f32(6));
    WriteCache(CacheFile(2, {EffectRecord("smoke-item", d)}));
    Load();

    // The item takes its name from the field ahead of the description, while the system's own
    // name, "smoke", comes from the description's first 50 bytes. The two need not agree.
    ASSERT_EQ(ItemNames(), Names{"smoke-item"});
    ParticleSystem* s = particles->GetSystem(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetName(), CStr("smoke"));
    EXPECT_EQ(s->GetClassName(), CStr("Quad"));
    EXPECT_TRUE(s->m_specific);
    EXPECT_EQ(s->m_trailLen, 7);
    EXPECT_TRUE(s->m_enable);
    EXPECT_FLOAT_EQ(s->m_radius, 2.5f);
    EXPECT_EQ(s->m_points, 12);
    EXPECT_FLOAT_EQ(s->m_point1.z, 3.0f);
    EXPECT_EQ(s->m_colorKeys[0], 0xFF102030u);
    EXPECT_FLOAT_EQ(s->m_sizeKeys[19], 0.75f);
    EXPECT_EQ(s->m_blendMode, 3);
    EXPECT_FALSE(s->m_forv);
    EXPECT_TRUE(s->m_orient);
    EXPECT_FLOAT_EQ(s->m_scaleParts, 1.25f);
    EXPECT_TRUE(s->m_updateXForm);
    EXPECT_EQ(s->m_texTiling, 0);
    EXPECT_EQ(s->GetTextureName(), CStr("smoke.tga"));
    EXPECT_EQ(s->m_shaderType, 1);
    EXPECT_FLOAT_EQ(s->m_emitter.emitAtPeriod, 20.0f);
    EXPECT_EQ(s->m_emitter.maxParticles, 150u);
    EXPECT_FLOAT_EQ(s->m_emitter.particleAgeMin, 0.5f);
    EXPECT_FLOAT_EQ(s->m_emitter.particleAgeMax, 1.5f);
    EXPECT_FLOAT_EQ(s->m_birthFuncs[0].min, -1.0f);
    EXPECT_FLOAT_EQ(s->m_birthFuncs[0].max, 1.0f);
    EXPECT_EQ(s->m_forceType, 1);
    EXPECT_FLOAT_EQ(s->m_parentDependency, 0.25f);
    EXPECT_FLOAT_EQ(s->m_bboxMin.y, -5.0f);
    EXPECT_FLOAT_EQ(s->m_bboxMax.z, 6.0f);

    // What the node reads of the item.
    uint8_t flag = 0;
    // The query writes the flag and still answers false, so a caller has to look at the flag and
    // not at the return value.
    EXPECT_FALSE(particles->QueryItem(0, PARTICLES_QUERY_UPDATE_XFORM, &flag));
    EXPECT_EQ(flag, 1);
}

// ---- load paths

TEST_F(ParticlesCache, EmptyCacheOfVersionTwoEndsEveryLaterLoad)
{
    // A cache with no effects is still a valid one: it counts as loaded, and the references passed
    // along with it are not read.
    WriteCache(CacheFile(2, {}));
    Load(Refs({{"a", "file:fx/a.xml"}}));
    EXPECT_EQ(particles->GetItemCount(), 0);
    EXPECT_TRUE(CacheLoaded());

    // Another level's servers file, another server: nothing loads.
    g_Kernel->GetDataSources()->ForgetFile(CachePath());
    NewServer();
    Load(Refs({{"a", "file:fx/a.xml"}, {"b", "file:fx/b.xml"}}));
    EXPECT_EQ(particles->GetItemCount(), 0);
}

TEST_F(ParticlesCache, MissingCacheOrOtherVersionLoadsTheReferences)
{
    // The missing case has to come first, because the second pass writes a cache file.
    for (bool missing : {true, false})
    {
        SCOPED_TRACE(missing ? "missing" : "version 3");
        if (!missing)
            WriteCache(CacheFile(3, {EffectRecord("cached", PatternDesc("Fake", 1))}));
        NewServer();
        std::vector<int> percents;
        particles->SetProgress([](int p, void* user) { static_cast<std::vector<int>*>(user)->push_back(p); },
                               &percents);
        test::KernelLog lines;
        Load(Refs({{"a", "file:fx/a.xml"}, {"b", "new:thing"}, {"c", "file:fx/c.xml"}}));
        EXPECT_EQ(ItemNames(), (Names{"a", "c"}));
        EXPECT_EQ(particles->GetItemSource(0), CStr("fx/a.xml"));
        // One report for each reference, the refused one included, with the index scaled and cut
        // to a whole number: 0 * 100 / 3, 1 * 100 / 3 and 2 * 100 / 3. The value 100 is not
        // reported.
        EXPECT_EQ(percents, (std::vector<int>{0, 33, 66}));
        EXPECT_TRUE(lines.Contains("protocol is not supported 2"));
        EXPECT_TRUE(lines.Contains("DataServer: cannot read new:thing id = b"));
        EXPECT_FALSE(lines.Contains("refused")) << "a cache that is absent or of another version is not an error";
        EXPECT_FALSE(CacheLoaded());
    }
}

TEST_F(ParticlesCache, DamagedCacheIsRefusedWholeAndTheReferencesLoad)
{
    const std::string good = EffectRecord("cached", PatternDesc("Fake", 1));
    // A record that announces five attractors but carries the bytes of one.
    std::string oneAttractorOfFive = Field("cached", 50) + PatternDesc("Fake", 1);
    test::PutI32(oneAttractorOfFive, 5);
    oneAttractorOfFive += std::string(216, '\0');
    std::string hugeAttractors = Field("cached", 50) + PatternDesc("Fake", 1);
    test::PutI32(hugeAttractors, 0x7FFFFFFF);
    std::string negativeAttractors = Field("cached", 50) + PatternDesc("Fake", 1);
    test::PutI32(negativeAttractors, -1);
    // Some cases put a complete record ahead of the damage, so a reader that made items as it went
    // would leave "cached" behind. The huge counts would overflow a 32-bit size once multiplied by
    // the 674 or 216 bytes of a record, so a bounds check must not rest on such a product.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"two bytes", std::string("\x02\x00", 2)},
        {"no count", CacheFile(2, {}).substr(0, 4)},
        {"short record", CacheFile(2, 1, std::string(100, '\0'))},
        {"count past the end", CacheFile(2, 2, good)},
        {"huge count", CacheFile(2, 0x7FFFFFFF, good)},
        {"negative count", CacheFile(2, -1, good)},
        {"attractors past the end", CacheFile(2, 2, good + oneAttractorOfFive)},
        {"huge attractor count", CacheFile(2, 1, hugeAttractors)},
        {"negative attractor count", CacheFile(2, 1, negativeAttractors)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteCache(c.bytes);
        NewServer();
        test::KernelLog lines;
        Load(Refs({{"a", "file:fx/a.xml"}}));
        EXPECT_EQ(ItemNames(), Names{"a"}) << "no cached effect becomes an item";
        EXPECT_TRUE(lines.Contains("effects.bps refused"));
        EXPECT_FALSE(CacheLoaded());
    }
}

// Loading from the cache does not look for existing names: AddItem makes item 0, the two records
// become items 1 and 2, and the reference adds none because the cache was taken. When names
// collide, the rebuilt index answers the highest id.
TEST_F(ParticlesCache, EffectTwiceGivesTwoItemsAndTheIndexFindsTheLater)
{
    ASSERT_EQ(particles->AddItem("file:fx/dup.xml", "dup"), 0);
    WriteCache(CacheFile(2, {EffectRecord("dup", PatternDesc("Fake", 1)), EffectRecord("dup", PatternDesc("Fake", 2))}));
    Load(Refs({{"dup", "file:fx/dup.xml"}}));
    EXPECT_EQ(ItemNames(), (Names{"dup", "dup", "dup"}));
    particles->RebuildNameIndex();
    EXPECT_EQ(particles->GetItemByName("dup", true), 2);
    EXPECT_EQ(DescOf(2), PatternDesc("Fake", 2));
}

// The name alone decides, not the path: "FIRE" with another file still answers 0, and that file
// makes no item. Letter case is folded for ASCII only. The bytes C0 and E0 lie 0x20 apart just as
// 'A' and 'a' do, yet they stay two names.
TEST_F(ParticlesCache, AddingANameAgainAnswersItsFirstItemWithPlainLetterCase)
{
    EXPECT_EQ(particles->AddItem("file:fx/a.xml", "Fire"), 0);
    EXPECT_EQ(particles->AddItem("file:fx/b.xml", "FIRE"), 0);
    EXPECT_EQ(particles->AddItem("file:fx/b.xml", "fire2"), 1);
    // Cyrillic capital and small a (code page 1251) are two names here.
    EXPECT_EQ(particles->AddItem("file:fx/c.xml", "\xC0"), 2);
    EXPECT_EQ(particles->AddItem("file:fx/c.xml", "\xE0"), 3);
    EXPECT_EQ(particles->AddItem("file:fx/a.xml", "\xC0"), 2);
    EXPECT_EQ(ItemNames(), (Names{"Fire", "fire2", "\xC0", "\xE0"}));
}

TEST_F(ParticlesCache, FailedSaveKeepsTheOldCache)
{
    // The old cache and the server hold different effects, so even a partly successful write would
    // change the bytes compared at the end.
    const std::string old = CacheFile(2, {EffectRecord("old", PatternDesc("Fake", 9))});
    WriteCache(old);
    ASSERT_EQ(particles->AddItem("file:fx/a.xml", "a"), 0);
    {
        // The bytes go to a temporary file beside the cache first.
        test::FileFault fault(FILECALL_WRITE, "~pv", 28 /* no space */);
        test::KernelLog lines;
        EXPECT_FALSE(particles->SaveEffectCache());
        EXPECT_TRUE(lines.Contains("cannot write data\\models\\effects.bps"));
        // Shows that the save got as far as the faulted write and did not fail earlier for another
        // reason.
        EXPECT_GT(fault.Hits(), 0);
    }
    // Read outside the block, once the fault object is gone.
    EXPECT_EQ(ReadCache(), old);
}

}  // namespace
