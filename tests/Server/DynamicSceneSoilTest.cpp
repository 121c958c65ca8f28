// The soil properties of the tile kinds over a test world (a landscape of
// four tile kinds, one whose texture never loaded, and two road sets), and
// the effect-name tables of the wheel, explosion and hit kinds.
#include "SoilTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "landscape/roads/RoadNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The folder comes first: the level writes its tile map there.
struct SoilFolder
{
    test::TempDir folder;
};

// Bases are built in the order they are listed, so the folder exists before SoilLevel's
// constructor receives a path inside it, and it is destroyed after the level. Moving SoilFolder
// behind SoilLevel would have folder.file called on a member that is not yet constructed.
class SoilWorld : public ::testing::Test, public SoilFolder, public test::SoilLevel
{
protected:
    SoilWorld() : SoilLevel(folder.file("t.tile")) {}
    // Gives back the full path by value. Callers pass its c_str() straight into ReadSoilProps,
    // which works because the temporary string lives until the end of that whole call expression;
    // storing the bare pointer for later would leave it dangling.
    std::string Put(const char* name, const std::string& text)
    {
        test::WriteFile(folder.file(name), text);
        return folder.file(name);
    }
};

// Three types (two sharing a splash) and three tile elements, the mud's
// overriding only its friction.
const char kSoilFile[] =
    "<tileprops>\n"
    " <types>\n"
    "  <type name=\"GRASS_GENERAL\" splash=\"Grass\" friction=\"0.9\" resistance=\"0.1\""
    " wheeltracetexture=\"data\\fx\\grass.tga\"/>\n"
    "  <type name=\"SAND\" splash=\"Sand\" friction=\"0.6\" resistance=\"0.3\"/>\n"
    "  <type name=\"MUD\" splash=\"Grass\" friction=\"0.5\" resistance=\"0.5\" wheeltracetexture=\"data\\fx\\mud.tga\"/>\n"
    " </types>\n"
    " <tiles>\n"
    "  <sand01 type=\"SAND\"/>\n"
    "  <mud01 type=\"MUD\" friction=\"0.2\"/>\n"
    "  <grass01 type=\"GRASS_GENERAL\" splash=\"Wet\"/>\n"
    " </tiles>\n"
    "</tileprops>\n";

// Turns the name into a std::string, so the expectations compare text rather than pointers and a
// failure prints both names.
std::string Name(const CStr& name)
{
    return name.c_str();
}

class SoilTest : public SoilWorld
{
protected:
    // Kept out of the constructor because several tests must do something before the read, such as
    // opening a log, adding road sets or registering effect kinds.
    void ReadFixture() { scene.ReadSoilProps(Put("tileprops.xml", kSoilFile).c_str()); }
};

// The rows follow the landscape's tile order: sand01, mud01, the kind without a loaded texture,
// grass01. An attribute on the tile element wins, otherwise the type's value stands: mud01 takes
// friction 0.2 from its element, but resistance 0.5, splash and trace texture from MUD.
TEST_F(SoilTest, EachTileKindMergesItsOwnAttributesOverItsType)
{
    ReadFixture();
    // SAND names no wheel trace texture, so its kind falls back to the client's skid texture. The
    // name is asked of the client here, which keeps the test independent of what it is set to.
    const std::string skid = g_Kernel->GetClient()->skidTexName.GetText().c_str();
    struct Row
    {
        const char* splash;
        float friction, resistance;
        std::string texture;
    } rows[] = {
        {"Sand", 0.6f, 0.3f, skid},                 // sand01: its type alone
        {"Grass", 0.2f, 0.5f, "data\\fx\\mud.tga"},  // mud01: only the friction its own
        {"Grass", 0.9f, 0.1f, "data\\fx\\grass.tga"},  // no texture: plain grass
        {"Wet", 0.9f, 0.1f, "data\\fx\\grass.tga"},    // grass01: its own splash
    };
    const auto& soils = scene.GetTileSoilTypes();
    // An ASSERT, since the loop below indexes four records and must not run on a shorter table.
    ASSERT_EQ(soils.size(), 4u);
    for (int o = 0; o < 4; ++o)
    {
        SCOPED_TRACE(o);
        EXPECT_EQ(Name(soils[o].m_splash), rows[o].splash);
        EXPECT_FLOAT_EQ(soils[o].m_friction, rows[o].friction);
        EXPECT_FLOAT_EQ(soils[o].m_resistance, rows[o].resistance);
        EXPECT_EQ(Name(soils[o].m_wheelTraceTexture), rows[o].texture);
        EXPECT_EQ(soils[o].m_index, o);
    }
}

// The kinds use Sand, Grass, Grass and Wet in tile order. Sorted with duplicates dropped that
// gives Grass 0, Sand 1, Wet 2, and the splash index in a soil record is a position in this list,
// not a tile kind.
TEST_F(SoilTest, SplashNamesAreSortedAndEachHeldOnce)
{
    ReadFixture();
    std::vector<std::string> names;
    for (const CStr& name : scene.GetSplashNames())
        names.push_back(name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"Grass", "Sand", "Wet"}));
    std::vector<int> indices;
    for (const SoilType& soil : scene.GetTileSoilTypes())
        indices.push_back(soil.m_splashIndex);
    // Mud and the plain grass share the grass splash.
    EXPECT_EQ(indices, (std::vector<int>{1, 0, 0, 2}));
}

TEST_F(SoilTest, TheFirstTileElementOfANameIsTheOneFound)
{
    // The elements out of name order, sand01 twice and names that sort
    // around the looked-up ones, so neither file order nor a neighbour in
    // name order can stand in for the entry.
    scene.ReadSoilProps(Put("twice.xml", "<tileprops><types>"
                                         "<type name=\"GRASS_GENERAL\" splash=\"Grass\" friction=\"0.9\"/>"
                                         "<type name=\"SAND\" splash=\"Sand\" friction=\"0.6\"/>"
                                         "<type name=\"MUD\" splash=\"Mud\" friction=\"0.5\"/></types><tiles>"
                                         "<sand02 type=\"MUD\"/><sand01 type=\"SAND\" friction=\"0.4\"/>"
                                         "<mud01 type=\"MUD\"/><sand01 type=\"MUD\" friction=\"0.1\"/>"
                                         "<grass01 type=\"SAND\"/><sand00 type=\"MUD\"/><mud00 type=\"SAND\"/>"
                                         "</tiles></tileprops>")
                            .c_str());
    const auto& soils = scene.GetTileSoilTypes();
    ASSERT_EQ(soils.size(), 4u);
    // Row 0 comes from the first sand01: SAND with its own friction 0.4. Had the second one won,
    // it would read Mud and 0.1. Row 2 is the kind without a texture, which takes GRASS_GENERAL,
    // and row 3 is grass01, which this file gives the type SAND and so friction 0.6.
    const struct
    {
        const char* splash;
        float friction;
    } rows[] = {{"Sand", 0.4f}, {"Mud", 0.5f}, {"Grass", 0.9f}, {"Sand", 0.6f}};
    for (int o = 0; o < 4; ++o)
    {
        SCOPED_TRACE(o);
        EXPECT_EQ(Name(soils[o].m_splash), rows[o].splash);
        EXPECT_FLOAT_EQ(soils[o].m_friction, rows[o].friction);
    }
}

TEST_F(SoilTest, EverySplashIndexPointsAtItsOwnNameAmongMany)
{
    // As many distinct splashes as kinds and more types than kinds, named
    // so that byte order differs from file order.
    std::string file = "<tileprops><types>";
    // In byte order capitals come before small letters, so the sorted list is B, Z, a, b. A
    // comparison that ignored case would give another order and fail the test.
    const char* const splashes[] = {"b", "Z", "a", "B"};
    for (int t = 0; t < 4; ++t)
        file += std::string("<type name=\"T") + char('0' + t) + "\" splash=\"" + splashes[t] + "\"/>";
    // T0 to T2 serve the three named tiles with b, Z and a. The fourth splash in use, B, reaches
    // the table through GRASS_GENERAL, which the kind without a texture takes.
    file += "<type name=\"GRASS_GENERAL\" splash=\"B\"/></types><tiles>"
            "<sand01 type=\"T0\"/><mud01 type=\"T1\"/><grass01 type=\"T2\"/></tiles></tileprops>";
    scene.ReadSoilProps(Put("many.xml", file).c_str());
    std::vector<std::string> names;
    for (const CStr& name : scene.GetSplashNames())
        names.push_back(name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"B", "Z", "a", "b"}));
    // Checks the link from record to name rather than fixed numbers: sand01, for example, has
    // splash b and must hold index 3.
    for (const SoilType& soil : scene.GetTileSoilTypes())
    {
        SCOPED_TRACE(soil.m_index);
        // Both bounds are asserted before the index is used. The sign is checked first because a
        // negative value cast to size_t would turn into a huge one.
        ASSERT_GE(soil.m_splashIndex, 0);
        ASSERT_LT(size_t(soil.m_splashIndex), names.size());
        EXPECT_EQ(names[size_t(soil.m_splashIndex)], Name(soil.m_splash));
    }
}

TEST_F(SoilTest, ATextureThatNeverLoadedIsPlainGrassWithoutALine)
{
    // Opened before the file is read, so that lines written during the read are the ones searched.
    test::KernelLog log;
    ReadFixture();
    // Taking the name of the kind before it would have given it the mud.
    const SoilType& soil = scene.GetTileSoilTypes()[2];
    EXPECT_FLOAT_EQ(soil.m_friction, 0.9f);
    EXPECT_EQ(Name(soil.m_splash), "Grass");
    EXPECT_FALSE(log.Contains("couldn't load tile props"));
    EXPECT_FALSE(log.Contains("invalid tile type"));
}

TEST_F(SoilTest, ATextureWithoutEntryFallsBackToGrassWithAnErrorLine)
{
    test::KernelLog log;
    // A missing tile entry is only logged: the recorder must stay empty here, whereas an unknown
    // type also raises an assert.
    test::AssertRecorder asserts;
    scene.ReadSoilProps(Put("partial.xml", "<tileprops><types><type name=\"GRASS_GENERAL\" splash=\"Grass\""
                                           " friction=\"0.9\"/><type name=\"SAND\" splash=\"Sand\"/></types>"
                                           "<tiles><sand01 type=\"SAND\"/><mud01 type=\"SAND\"/></tiles></tileprops>")
                            .c_str());
    EXPECT_TRUE(log.Contains("Error: couldn't load tile props for tile 'grass01'"));
    // Kind 3 is grass01, the one tile this file leaves out. It receives the GRASS_GENERAL values,
    // friction 0.9 and splash Grass.
    EXPECT_FLOAT_EQ(scene.GetTileSoilTypes()[3].m_friction, 0.9f);
    EXPECT_EQ(Name(scene.GetTileSoilTypes()[3].m_splash), "Grass");
    EXPECT_TRUE(asserts.expressions().empty());
}

// With an unknown type the tile's own attributes are dropped too: sand01 asks for friction 3 but
// ends with the default 1.0 and an empty splash. The read still has to leave a usable record for
// the kind.
TEST_F(SoilTest, AnUnknownTypeIsReportedAndTheKindGetsTheDefaultRecord)
{
    test::KernelLog log;
    test::AssertRecorder asserts;
    scene.ReadSoilProps(Put("badtype.xml", "<tileprops><types><type name=\"GRASS_GENERAL\" splash=\"Grass\"/>"
                                           "</types><tiles><sand01 type=\"ROCK\" friction=\"3\"/>"
                                           "<mud01 type=\"GRASS_GENERAL\"/><grass01 type=\"GRASS_GENERAL\"/>"
                                           "</tiles></tileprops>")
                            .c_str());
    EXPECT_TRUE(log.Contains("Error: invalid tile type: 'ROCK' for texture 'sand01'"));
    EXPECT_TRUE(asserts.Saw("Error reading tileprops, see log"));
    const SoilType& soil = scene.GetTileSoilTypes()[0];
    EXPECT_FLOAT_EQ(soil.m_friction, 1.0f);
    EXPECT_EQ(Name(soil.m_splash), "");
    EXPECT_EQ(soil.m_index, 0);
}

TEST_F(SoilTest, UnreadableFilesAreLoggedAndChangeNothing)
{
    // Fills the table first, so there is something a failed read could destroy.
    ReadFixture();
    struct Case
    {
        const char* name;
        const char* text;  // null: no such file
        const char* line;  // null: no line
    } cases[] = {
        {"missing.xml", nullptr, "[Error] DynamicScene::ReadSoilProps : Can't open file. "},
        {"broken.xml", "<tileprops><types>", "[Error] DynamicScene::ReadSoilProps : Can't read file. "},
        {"other.xml", "<soil/>", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // For the missing case nothing is written and only the path is formed, so opening it
        // fails.
        const std::string path = c.text ? Put(c.name, c.text) : folder.file(c.name);
        // A fresh log for each case, so a line from the case before cannot satisfy this one or
        // spoil the check for silence.
        test::KernelLog log;
        scene.ReadSoilProps(path.c_str());
        if (c.line)
            EXPECT_TRUE(log.Contains(c.line));
        else
            EXPECT_TRUE(log.Since().empty());
        ASSERT_EQ(scene.GetTileSoilTypes().size(), 4u);
        // Wet is the splash grass01 got from the fixture file, so finding it shows the earlier
        // records survived.
        EXPECT_EQ(Name(scene.GetTileSoilTypes()[3].m_splash), "Wet");
    }
}

TEST_F(SoilTest, TheGridAnswersTheKindOfEachSquareAndTheDefaultOutside)
{
    ReadFixture();
    // x first: (1, 2) is grass, (2, 1) mud.
    EXPECT_EQ(scene.GetSoilTypeAtCell(1, 2).m_index, 3);
    EXPECT_EQ(scene.GetSoilTypeAtCell(2, 1).m_index, 1);
    EXPECT_EQ(scene.GetSoilTypeAtCell(2, 0).m_index, 2);
    EXPECT_EQ(scene.GetSoilTypeAtCell(0, 2).m_index, 0);
    EXPECT_EQ(scene.GetSoilTypeAtCell(3, 3).m_index, 0);
    // One step beyond each edge. The grid is four squares wide and high: (3, 3) above is still
    // inside, while 4 on either axis is already out.
    for (auto square : {std::make_pair(-1, 0), std::make_pair(0, -1), std::make_pair(4, 0), std::make_pair(0, 4)})
    {
        const SoilType& soil = scene.GetSoilTypeAtCell(square.first, square.second);
        // Compares addresses: outside the grid the look-up must return the shared default record
        // itself, not a copy with equal values.
        EXPECT_EQ(&soil, &DynamicScene::GetDefaultSoilType());
        EXPECT_FLOAT_EQ(soil.m_friction, 1.0f);
        EXPECT_FLOAT_EQ(soil.m_resistance, 0.0f);
    }
}

TEST_F(SoilTest, TilesAndRoadSetsGetTheirWheelTraceSlots)
{
    // The road sets are added before the soil file is read, because the read is what hands out
    // their slots along with those of the tiles.
    Roadset* asphalt = AddRoadset("asphalt", "data\\fx\\road.tga");
    Roadset* dirt = AddRoadset("dirt", "data\\fx\\dirt.tga");
    Roadset* highway = AddRoadset("highway", "data\\fx\\road.tga");
    ReadFixture();
    // Tile kinds take the first four slots, one per kind even when textures repeat, so grass.tga
    // appears twice and a kind's index is also its slot. Road textures follow, each held once:
    // asphalt and highway both use road.tga and share slot 5. The road slots do not follow the
    // order of adding, as dirt gets 4 although asphalt came first.
    const auto& table = world->GetWheelTraceManager().GetTextureTable();
    std::vector<std::string> names;
    for (int texture : table)
        names.push_back(device.GetTextureName(texture));
    const std::string skid = g_Kernel->GetClient()->skidTexName.GetText().c_str();
    EXPECT_EQ(names, (std::vector<std::string>{skid, "data\\fx\\mud.tga", "data\\fx\\grass.tga", "data\\fx\\grass.tga",
                                               "data\\fx\\dirt.tga", "data\\fx\\road.tga"}));
    EXPECT_EQ(dirt->m_wheelTraceIndex, 4);
    EXPECT_EQ(asphalt->m_wheelTraceIndex, 5);
    EXPECT_EQ(highway->m_wheelTraceIndex, 5);

    // A node needs its manager and its road set index before it can answer. It must then give the
    // same slot as the road set it refers to.
    RoadNode onAsphalt, onDirt;
    onAsphalt.m_manager = onDirt.m_manager = &world->GetRoadManager();
    onAsphalt.m_roadsetIndex = world->GetRoadManager().FindRoadset(CStr("asphalt"));
    onDirt.m_roadsetIndex = world->GetRoadManager().FindRoadset(CStr("dirt"));
    EXPECT_EQ(onAsphalt.GetWheelTraceIndex(), 5);
    EXPECT_EQ(onDirt.GetWheelTraceIndex(), 4);
}

TEST_F(SoilTest, KindsRegisteredBeforeAndAfterTheSoilFileHaveTheirNames)
{
    // Asking for an unknown kind registers it and returns its new index, so these calls are not
    // plain look-ups. The first name in each table gets 0 and the next one 1.
    EXPECT_EQ(scene.GetWheelEffectKindIndex(CStr("Wheel")), 0);
    EXPECT_EQ(scene.GetExplosionKindIndex(CStr("Fire")), 0);
    EXPECT_EQ(scene.GetHitKindIndex(CStr("Metal")), 0);
    // Reading the file between the registrations covers both orders: names for Wheel, Fire and
    // Metal must be completed once the splashes are known, and those for Big, Ice and Wood when
    // they are added afterwards.
    ReadFixture();
    EXPECT_EQ(scene.GetWheelEffectKindIndex(CStr("Big")), 1);
    EXPECT_EQ(scene.GetExplosionKindIndex(CStr("Ice")), 1);
    EXPECT_EQ(scene.GetHitKindIndex(CStr("Wood")), 1);
    // Known kinds keep their places.
    EXPECT_EQ(scene.GetWheelEffectKindIndex(CStr("Wheel")), 0);
    EXPECT_EQ(scene.GetExplosionKindIndex(CStr("Ice")), 1);
    EXPECT_EQ(scene.GetHitKindIndex(CStr("Metal")), 0);

    // Names are put together as prefix, kind, splash and suffix, with _BRAKE added for the braking
    // variant: wheel kind 0 and splash 2 while braking give ET_PS_WheelWetSPLASH_BRAKE. The
    // sparkle look-up takes a tile kind instead of a splash index, so 3 is grass01 and answers
    // Wet. The hit look-up takes the hit kind first, though the explosion kind comes first in the
    // name: (0, 1) is IceMetal.
    struct Row
    {
        std::string got, expected;
    } rows[] = {
        {Name(scene.GetWheelSplashEffectName(0, 1, false)), "ET_PS_WheelSandSPLASH"},
        {Name(scene.GetWheelSplashEffectName(0, 2, true)), "ET_PS_WheelWetSPLASH_BRAKE"},
        {Name(scene.GetWheelSplashEffectName(1, 0, false)), "ET_PS_BigGrassSPLASH"},
        {Name(scene.GetRoadSmokeEffectName(0, false)), "ET_PS_WheelROADSMOKE"},
        {Name(scene.GetRoadSmokeEffectName(1, true)), "ET_PS_BigROADSMOKE_BRAKE"},
        {Name(scene.GetSoilExplosionEffectName(0, 2)), "ET_PS_FireWetEXPLOSION"},
        {Name(scene.GetSoilExplosionEffectName(1, 1)), "ET_PS_IceSandEXPLOSION"},
        {Name(scene.GetWaterSplashEffectName(0)), "ET_PS_FireWATERSPLASH"},
        {Name(scene.GetStaticsExplosionEffectName(1)), "ET_PS_IceSTATICSEXPLOSION"},
        {Name(scene.GetVehicleExplosionEffectName(0)), "ET_PS_FireVEHICLEEXPLOSION"},
        {Name(scene.GetRoadExplosionEffectName(1)), "ET_PS_IceROADEXPLOSION"},
        {Name(scene.GetSparkleEffectName(3)), "ET_PS_WetSPARKLE"},
        {Name(scene.GetHitKindName(1)), "Wood"},
        {Name(scene.GetVehicleHitEffectName(0)), "ET_PS_MetalVEHICLEHIT"},
        {Name(scene.GetHitEffectName(0, 1)), "ET_PS_IceMetalHIT"},
        {Name(scene.GetHitEffectName(1, 0)), "ET_PS_FireWoodHIT"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.expected);
}

TEST_F(SoilTest, TheHitRowsAreRebuiltForANewExplosionKind)
{
    // The hit kind is registered while no explosion kind exists, so its row can only be filled by
    // the later registrations.
    scene.GetHitKindIndex(CStr("Metal"));
    scene.GetExplosionKindIndex(CStr("Fire"));
    EXPECT_EQ(Name(scene.GetHitEffectName(0, 1)), "");
    // Metal is not registered again. Adding Ice alone has to extend its row, and the Fire entry at
    // 0 must remain as it was.
    scene.GetExplosionKindIndex(CStr("Ice"));
    EXPECT_EQ(Name(scene.GetHitEffectName(0, 0)), "ET_PS_FireMetalHIT");
    EXPECT_EQ(Name(scene.GetHitEffectName(0, 1)), "ET_PS_IceMetalHIT");
}

TEST_F(SoilTest, OutOfRangeSoilLookUpsAnswerTheirDefaultsAndTheOthersTheEmptyName)
{
    ReadFixture();
    // One name goes into each table, so 0 is the only valid index and 1 is the first one beyond
    // the end.
    scene.GetWheelEffectKindIndex(CStr("Wheel"));
    scene.GetExplosionKindIndex(CStr("Fire"));
    scene.GetHitKindIndex(CStr("Metal"));
    // Decal sits at index 0, so an index that wrapped round to 0 would show up as Decal instead of
    // the default DC_TEST.
    scene.GetNamedEffectIndex(CStr("Decal"));
    // The fixture has three splash names, so 3 is the first splash index out of range. The other
    // values cover a negative index, one far beyond the end and the largest that fits in 16 bits.
    for (int bad : {-1, 3, 99, 65535})
    {
        SCOPED_TRACE(bad);
        const int kind = bad == 3 ? 1 : bad;  // 3 is a valid splash index's neighbour
        // The first seven rows have a fixed fallback name, which carries no _BRAKE even when
        // braking is asked for; the rest answer an empty name. Sparkles go by tile kind, where 3
        // is still valid, so 4 is used in its place.
        const struct
        {
            std::string got;
            const char* expected;
        } rows[] = {
            {Name(scene.GetWheelSplashEffectName(kind, 0, false)), "ET_PS_GROUNDSPLASH"},
            {Name(scene.GetWheelSplashEffectName(0, bad, true)), "ET_PS_GROUNDSPLASH"},
            {Name(scene.GetRoadSmokeEffectName(kind, true)), "ET_PS_ROADSMOKE"},
            {Name(scene.GetSoilExplosionEffectName(kind, 0)), "ET_PS_EXPLOSION"},
            {Name(scene.GetSoilExplosionEffectName(0, bad == 3 ? 4 : bad)), "ET_PS_EXPLOSION"},
            {Name(scene.GetWaterSplashEffectName(kind)), "ET_PS_WATERSPLASH"},
            {Name(scene.GetNamedEffect(kind)), "DC_TEST"},
            {Name(scene.GetStaticsExplosionEffectName(kind)), ""},
            {Name(scene.GetVehicleExplosionEffectName(kind)), ""},
            {Name(scene.GetRoadExplosionEffectName(kind)), ""},
            {Name(scene.GetSparkleEffectName(bad == 3 ? 4 : bad)), ""},
            {Name(scene.GetHitKindName(kind)), ""},
            {Name(scene.GetVehicleHitEffectName(kind)), ""},
            {Name(scene.GetHitEffectName(kind, 0)), ""},
            {Name(scene.GetHitEffectName(0, kind)), ""},
        };
        for (const auto& row : rows)
            EXPECT_EQ(row.got, row.expected);
    }
    // Beyond 16 bits the named effects do not wrap round to the first.
    EXPECT_EQ(Name(scene.GetNamedEffect(65536)), "DC_TEST");
    // Inside its table a look-up answers its own name, not the default.
    EXPECT_EQ(Name(scene.GetNamedEffect(0)), "Decal");
}

TEST_F(SoilTest, TheClashIndexIsTheNamedEffectDcClash)
{
    // Takes index 0 first, so the clash effect has to land on 1 and a clash index merely left at
    // zero would be noticed.
    EXPECT_EQ(scene.GetNamedEffectIndex(CStr("Decal")), 0);
    // InitClashMaterial is static and is given no scene, so the instance must be set before the
    // call. It is cleared right after, since the scene belongs to this test and the global pointer
    // must not outlive it.
    DynamicScene::SetInstance(&scene);
    DynamicScene::InitClashMaterial();
    DynamicScene::SetInstance(nullptr);
    EXPECT_EQ(scene.GetClashEffectIndex(), 1);
    EXPECT_EQ(Name(scene.GetNamedEffect(1)), "DC_CLASH");
    // Asking for the name again finds the entry already there and must not add a second one.
    EXPECT_EQ(scene.GetNamedEffectIndex(CStr("DC_CLASH")), 1);
    EXPECT_EQ(scene.GetNamedEffectIndex(CStr("Decal")), 0);
}

}  // namespace
