/*
 * Checks how a landscape turns TileInfo.xml into alpha sets, land types and tile textures, and how
 * it writes them back. A test puts the XML on disk, starts the read with ReadMap or CreateBlank,
 * then compares the landscape's tables with the calls the device recorded. Settings such as
 * SetLoadAllTiles come before the read, and the device log is cleared before it so that Loaded
 * lists nothing older. The saving tests read the file back as text or through a new landscape.
 */
#include "LandscapeTileSetSupport.h"

#include <cstdio>
#include <sys/stat.h>

namespace test {
namespace {

// Land types are expected in rising priority, with file order kept among equals: Sand (0), Plain
// (no priority, read as 0), Rock (3). The types with priorities 12 and -1 are dropped, and their
// tiles are not loaded either.
TEST_F(LandscapeTileSet, LowerPrioritiesLoadFirst)
{
    PutTileSet("<TileSetName><AlphaSets/><LandTypes>"
               "<type name='Rock' priority='3'><tile file='R.dds'/></type>"
               "<type name='Sand' priority='0'><tile file='S1.dds'/><tile file='S2.dds'/></type>"
               "<type name='Hot' priority='12'><tile file='H.dds'/></type>"
               "<type name='Cold' priority='-1'><tile file='C.dds'/></type>"
               "<type name='Plain'><tile file='P.dds'/></type>"
               "</LandTypes></TileSetName>");
    // Without this only S2.dds, the one texture the map shows, would be loaded.
    tiles->SetLoadAllTiles(true);
    host.device.Log().Clear();
    ReadMap({"S2.dds"});
    EXPECT_EQ((std::vector<std::string>{"data\\tiles\\S1.dds", "data\\tiles\\S2.dds", "data\\tiles\\P.dds",
                                        "data\\tiles\\R.dds"}),
              Loaded());
    ASSERT_EQ((std::vector<std::string>{"Sand", "Plain", "Rock"}), TypeNames());
    const auto& types = tiles->GetLandTypes();
    // Tile indices follow the order of loading: S1 is 0, S2 is 1, P is 2 and R is 3.
    EXPECT_EQ((KVector<int>{0, 1}), types[0].tiles);
    EXPECT_EQ((KVector<int>{2}), types[1].tiles);
    EXPECT_EQ((KVector<int>{3}), types[2].tiles);
    EXPECT_EQ(0, types[1].priority);
    EXPECT_EQ(3, types[2].priority);
    EXPECT_EQ(1, tiles->GetTiles()[0].texture);  // the map's texture keeps its index
    // One draw list for each of the four loaded textures, although the map shows just one of them.
    EXPECT_EQ(4u, tiles->GetTileDrawLists().size());
}

// The digit of a mask element picks the list: mask1 goes to masks[0], mask3 to masks[2]. Repeated
// digits add to the same list in file order, so the first set ends up with sizes 2, 0, 1, 0.
TEST_F(LandscapeTileSet, MaskListsByDigitAndClampedAddressing)
{
    PutTileSet("<TileSetName><AlphaSets name='x'>"
               "<Set name='A'><mask1 name='a.dds'/><mask3 name='c.dds'/><mask1 name='b.dds'/></Set>"
               "<Set name='B'/>"
               "<Set name='A'><mask4 name='d.dds'/></Set>"
               "</AlphaSets><LandTypes/></TileSetName>");
    host.device.Log().Clear();
    ReadMap({"S.dds"});
    const auto& sets = tiles->GetAlphaSets();
    // The second set named A is a set of its own and is not merged into the first.
    ASSERT_EQ(3u, sets.size());
    const size_t sizes[4] = {2, 0, 1, 0};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(sizes[k], sets[0].masks[k].size()) << k;
        EXPECT_TRUE(sets[1].masks[k].empty()) << k;
    }
    EXPECT_EQ("data\\tiles\\a.dds", TextureName(sets[0].masks[0][0]));
    EXPECT_EQ("data\\tiles\\b.dds", TextureName(sets[0].masks[0][1]));
    EXPECT_EQ("data\\tiles\\c.dds", TextureName(sets[0].masks[2][0]));
    // Masks load in file order across the sets, ahead of the map's own texture, which loads even
    // though no land type lists it.
    EXPECT_EQ((std::vector<std::string>{"data\\tiles\\a.dds", "data\\tiles\\b.dds", "data\\tiles\\c.dds",
                                        "data\\tiles\\d.dds", "data\\tiles\\S.dds"}),
              Loaded());
    int a = sets[0].masks[0][0];
    // Each state is kept as "state value" in the order it was set, for the first mask's texture
    // only. std::to_string prints six decimals, hence "3.000000".
    std::vector<std::string> states;
    for (const RecordedCall& call : host.device.Log().Calls())
        if (call.name == "SetTextureState" && call.Int(0) == a)
            states.push_back(std::to_string(call.Int(1)) + " " + std::to_string(call.Float(2)));
    EXPECT_EQ((std::vector<std::string>{"3 3.000000", "4 3.000000", "7 -1.000000"}), states);
    // A later set of a taken name takes the name.
    EXPECT_EQ(2, tiles->FindAlphaSet(CStr("A")));
    EXPECT_EQ(1, tiles->FindAlphaSet(CStr("B")));
    // An unknown name gives -1, not the 0 that a land type with an unknown alpha set receives.
    EXPECT_EQ(-1, tiles->FindAlphaSet(CStr("C")));
}

// A second read on the same landscape replaces the land types but leaves the alpha sets alone, so
// set B of the new file never appears.
TEST_F(LandscapeTileSet, AlphaSetsLoadOnceInTheLandscapesLife)
{
    PutTileSet("<TileSetName><AlphaSets><Set name='A'><mask1 name='a.dds'/></Set></AlphaSets>"
               "<LandTypes><type name='Old'/></LandTypes></TileSetName>");
    host.device.Log().Clear();
    ReadMap({"S.dds"});
    PutTileSet("<TileSetName><AlphaSets><Set name='A'><mask1 name='a.dds'/></Set>"
               "<Set name='B'><mask1 name='b.dds'/></Set></AlphaSets>"
               "<LandTypes><type name='New'/></LandTypes></TileSetName>");
    ReadMap({"S.dds"});
    EXPECT_EQ((std::vector<std::string>{"A"}), SetNames());
    EXPECT_EQ((std::vector<std::string>{"New"}), TypeNames());  // land types are read again
    // The log is not cleared between the reads, so the list covers both: a.dds loads once, while
    // the map's S.dds loads with each map.
    EXPECT_EQ((std::vector<std::string>{"data\\tiles\\a.dds", "data\\tiles\\S.dds", "data\\tiles\\S.dds"}), Loaded());
    // A single reference shows that the second read did not take the mask again.
    EXPECT_EQ(1, host.device.GetTextureRefs(tiles->GetAlphaSets()[0].masks[0][0]));
}

TEST_F(LandscapeTileSet, OnlyTheTilesTheMapUsesUnlessAllAreAsked)
{
    PutTileSet("<TileSetName><AlphaSets/><LandTypes>"
               "<type name='Sand'><tile file='S1.dds'/><tile file='S2.dds'/></type>"
               "<type name='Rock' priority='1'><tile file='R.dds'/><tile file='r2.dds'/></type>"
               "</LandTypes></TileSetName>");
    host.device.Log().Clear();
    // ReadMap makes every tile show name 0, so R2.dds is named in the map but used by no tile.
    ReadMap({"S2.dds", "R2.dds"});
    EXPECT_EQ((std::vector<std::string>{"data\\tiles\\S2.dds"}), Loaded());  // no tile shows R2
    // Rock stays in the table although none of its tiles was loaded, so a land type may have an
    // empty tile list.
    ASSERT_EQ(2u, tiles->GetLandTypes().size());
    EXPECT_EQ((std::vector<std::string>{"data\\tiles\\S2.dds"}), TileNames(tiles->GetLandTypes()[0].tiles));
    EXPECT_TRUE(tiles->GetLandTypes()[1].tiles.empty());  // "r2.dds" is not the name the map wrote

    // The same landscape and file are read again, and now unused tiles load too, each under the
    // spelling the XML gives.
    tiles->SetLoadAllTiles(true);
    host.device.Log().Clear();
    ReadMap({"S2.dds"});
    EXPECT_EQ((std::vector<std::string>{"data\\tiles\\S1.dds", "data\\tiles\\S2.dds"}),
              TileNames(tiles->GetLandTypes()[0].tiles));
    EXPECT_EQ((std::vector<std::string>{"data\\tiles\\R.dds", "data\\tiles\\r2.dds"}),
              TileNames(tiles->GetLandTypes()[1].tiles));
}

TEST_F(LandscapeTileSet, TextureMapsAndTypeFields)
{
    PutTileSet("<TileSetName><AlphaSets><Set name='First'/><Set name='Second'/></AlphaSets><LandTypes>"
               "<type name='Rock' passmask='7' alphaset='Nope' priority='2'><tile file='X.dds'/>"
               "<tile file='R.dds'/></type>"
               "<type name='Sand' passmask='5' alphaset='Second' priority='0'><tile file='S.dds'/>"
               "<tile file='X.dds'/></type>"
               "<type name='Mud' passmask='abc' priority='1'><tile file='M.dds'/></type>"
               "<type name='Clay' passmask='' priority='1'/>"
               "</LandTypes></TileSetName>");
    tiles->SetLoadAllTiles(true);
    ReadMap({"S.dds"});
    ASSERT_EQ((std::vector<std::string>{"Sand", "Mud", "Clay", "Rock"}), TypeNames());
    const auto& types = tiles->GetLandTypes();
    // Mud's "abc" and Clay's empty text both read as 0.
    const int passMasks[4] = {5, 0, 0, 7};
    // "Second" is alpha set 1. Mud and Clay name no set and Rock names an unknown one, and all
    // three fall back to 0.
    const int alphaSets[4] = {1, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(passMasks[i], types[size_t(i)].passMask) << i;
        EXPECT_EQ(alphaSets[i], types[size_t(i)].alphaSet) << i;
    }
    EXPECT_TRUE(types[2].tiles.empty());
    // S 0, X 1, M 2, R 3; X is in Sand and in Rock, Rock loads later.
    ASSERT_EQ((std::vector<std::string>{"data\\tiles\\S.dds", "data\\tiles\\X.dds", "data\\tiles\\M.dds",
                                        "data\\tiles\\R.dds"}),
              TileNames(KVector<int>{0, 1, 2, 3}));
    // Rock reuses index 1, which X.dds got when Sand loaded it, and keeps its own file order: X
    // before R.
    EXPECT_EQ((KVector<int>{1, 3}), types[3].tiles);
    // The type loaded last owns a shared texture, so X (1) maps to Rock's type 3 and, below, to
    // Rock's pass mask 7 instead of Sand's 5.
    const std::map<int, int> landType = {{0, 0}, {1, 3}, {2, 1}, {3, 3}};
    const std::map<int, int> passMask = {{0, 5}, {1, 7}, {2, 0}, {3, 7}};
    for (const auto& entry : landType)
        EXPECT_EQ(entry.second, tiles->TextureLandTypes()[entry.first]) << entry.first;
    for (const auto& entry : passMask)
        EXPECT_EQ(entry.second, tiles->TexturePassMasks()[entry.first]) << entry.first;
}

// Each case first reads a good file, then a broken or absent one on the same landscape. Land types
// change only if the new file has a LandTypes element under the right root, and the alpha sets
// stay "Old" throughout because they were read once already.
TEST_F(LandscapeTileSet, UnreadableOrIncompleteFilesKeepWhatWasRead)
{
    const std::string good = "<TileSetName><AlphaSets><Set name='Old'/></AlphaSets>"
                             "<LandTypes><type name='OldType'/></LandTypes></TileSetName>";
    struct Case
    {
        const char* what;
        const char* file;  // null: no file
        std::vector<std::string> types;
        // Looked for as a part of the log, so the parse case can stop at the bracket before the
        // parser's own reason.
        std::string message;
    } cases[] = {
        {"no file", nullptr, {"OldType"}, "TileSet: cannot open resources data\\tiles\\TileInfo.xml"},
        {"bad xml", "<TileSetName><AlphaSets>", {"OldType"}, "TileSet: cannot parse resources ("},
        {"other root", "<Other><AlphaSets/><LandTypes><type name='New'/></LandTypes></Other>", {"OldType"},
         "TileSet: no TileSetName element in data\\tiles\\TileInfo.xml"},
        {"no alpha sets", "<TileSetName><LandTypes><type name='New'/></LandTypes></TileSetName>", {"New"},
         "TileSet: no AlphaSets element in data\\tiles\\TileInfo.xml"},
        {"no land types", "<TileSetName><AlphaSets><Set name='New'/></AlphaSets></TileSetName>", {"OldType"},
         "TileSet: no LandTypes element in data\\tiles\\TileInfo.xml"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The landscape is not renewed between cases, so the good file has to bring OldType back
        // after the case that leaves "New" behind.
        PutTileSet(good);
        ReadMap({"S.dds"});
        ASSERT_EQ((std::vector<std::string>{"OldType"}), TypeNames());
        if (c.file)
            PutTileSet(c.file);
        else
        {
            std::remove(TileSetFile().c_str());
            Rescan();
        }
        // Taken after the good read, so only messages of the second read can match.
        KernelLog mark;
        ReadMap({"S.dds"});
        EXPECT_EQ(c.types, TypeNames());
        EXPECT_EQ((std::vector<std::string>{"Old"}), SetNames());
        EXPECT_TRUE(mark.Contains(c.message));
    }
    // A parse failure names the reason and the file.
    PutTileSet("<TileSetName><AlphaSets>");
    KernelLog mark;
    ReadMap({"S.dds"});
    std::vector<std::string> lines;
    for (const std::string& line : mark.Since())
        if (line.find("TileSet: cannot parse resources (") != std::string::npos)
            lines.push_back(line);
    // One failed read reports the failure once. The line has the form "(reason) file", which the
    // next check relies on.
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(") data\\tiles\\TileInfo.xml"));
}

// On a landscape that has read nothing, a missing element leaves its table empty while the other
// one is still filled. CreateBlank reads the tile set without needing a tile map.
TEST_F(LandscapeTileSet, IncompleteFileOnAFreshLandscape)
{
    PutTileSet("<TileSetName><LandTypes><type name='Sand' alphaset='A'><tile file='S.dds'/></type></LandTypes>"
               "</TileSetName>");
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    EXPECT_TRUE(tiles->GetAlphaSets().empty());
    ASSERT_EQ((std::vector<std::string>{"Sand"}), TypeNames());
    // The set "A" does not exist here, yet the index is 0, so alphaSet must be checked against the
    // number of sets before it is used as an index.
    EXPECT_EQ(0, tiles->GetLandTypes()[0].alphaSet);
    PutTileSet("<TileSetName><AlphaSets><Set name='A'><mask1 name='a.dds'/></Set></AlphaSets></TileSetName>");
    // A new landscape is needed: the old one would keep "Sand", since a file without LandTypes
    // leaves the earlier types in place.
    Renew();
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    EXPECT_EQ((std::vector<std::string>{"A"}), SetNames());
    EXPECT_TRUE(tiles->GetLandTypes().empty());
    EXPECT_TRUE(tiles->GetTileTextures().empty());
}

// ---- saving

const char* const kSaveInput = "<TileSetName><AlphaSets name='anything'>"
                               "<Set name='Soft'><mask1 name='Soft1.dds'/><mask3 name='Soft3.DDS'/>"
                               "<mask1 name='SOFT2.dds'/></Set>"
                               "<Set name='Hard'/></AlphaSets>"
                               "<LandTypes name='anything'>"
                               "<type name='Rock' passmask='4' alphaset='Hard' priority='2'><tile file='Rock.dds'/>"
                               "</type>"
                               "<type name='Grass' passmask='1' alphaset='Soft' priority='0'>"
                               "<tile file='Grass1.dds'/><tile file='Grass2.dds'/></type>"
                               "</LandTypes></TileSetName>";

// Compares the saved file byte for byte with a stored one, so a change in layout, order, line ends
// or encoding fails here.
TEST_F(LandscapeTileSet, SavedFileIsTheEnginesLayoutInCodePage1251)
{
    PutTileSet(kSaveInput);
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    tiles->SaveTileSet();
    std::string golden = ReadFile(std::string(PV_TEST_DATA) + "/landscape/TileInfo.xml");
    // Stops a golden file that reads as empty from matching an empty save.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, ReadFile(TileSetFile()));
}

// Round trip through the disk: Rescan lets the data sources learn the rewritten file, and Renew
// discards the landscape that still holds the sets in memory, so what is checked can only come
// from the saved file.
TEST_F(LandscapeTileSet, BlankSaveAndReadGiveTheSameSet)
{
    PutTileSet(kSaveInput);
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    tiles->SaveTileSet();
    Rescan();
    Renew();
    host.device.Log().Clear();
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    ASSERT_EQ((std::vector<std::string>{"Soft", "Hard"}), SetNames());
    const auto& sets = tiles->GetAlphaSets();
    // Mask file names come back in lower case ("Soft3.DDS" as "soft3.dds"), while set names and
    // tile file names keep their spelling.
    EXPECT_EQ("data\\tiles\\soft1.dds", TextureName(sets[0].masks[0][0]));
    EXPECT_EQ("data\\tiles\\soft2.dds", TextureName(sets[0].masks[0][1]));
    EXPECT_TRUE(sets[0].masks[1].empty());
    EXPECT_EQ("data\\tiles\\soft3.dds", TextureName(sets[0].masks[2][0]));
    EXPECT_TRUE(sets[0].masks[3].empty());
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(sets[1].masks[k].empty());
    // Rock stood first in the input, but Grass has the lower priority and leads.
    ASSERT_EQ((std::vector<std::string>{"Grass", "Rock"}), TypeNames());
    const auto& types = tiles->GetLandTypes();
    EXPECT_EQ(1, types[0].passMask);
    EXPECT_EQ(0, types[0].alphaSet);
    EXPECT_EQ(0, types[0].priority);
    EXPECT_EQ(4, types[1].passMask);
    EXPECT_EQ(1, types[1].alphaSet);
    EXPECT_EQ(2, types[1].priority);
    // Both grass tiles are there without SetLoadAllTiles: a blank terrain has no map to narrow the
    // choice, so its land types load all their tiles.
    EXPECT_EQ((std::vector<std::string>{"data\\tiles\\Grass1.dds", "data\\tiles\\Grass2.dds"}),
              TileNames(types[0].tiles));
    EXPECT_EQ((std::vector<std::string>{"data\\tiles\\Rock.dds"}), TileNames(types[1].tiles));
}

// A mask is saved by its path below the tile folder, here "edges\soft.dds". Saving the bare file
// name would make the next read look for it directly in "data\tiles".
TEST_F(LandscapeTileSet, MaskInASubFolderSurvivesASave)
{
    PutTileSet("<TileSetName><AlphaSets><Set name='A'><mask1 name='Edges\\Soft.DDS'/><mask2 name='Top.dds'/>"
               "</Set></AlphaSets><LandTypes/></TileSetName>");
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    tiles->SaveTileSet();
    std::string saved = ReadFile(TileSetFile());
    EXPECT_NE(std::string::npos, saved.find("name=\"edges\\soft.dds\""));
    EXPECT_NE(std::string::npos, saved.find("name=\"top.dds\""));
    Rescan();
    Renew();
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    ASSERT_EQ(1u, tiles->GetAlphaSets().size());
    EXPECT_EQ("data\\tiles\\edges\\soft.dds", TextureName(tiles->GetAlphaSets()[0].masks[0][0]));
    EXPECT_EQ("data\\tiles\\top.dds", TextureName(tiles->GetAlphaSets()[0].masks[1][0]));
}

// The save has to remove the original before writing, and a read-only file makes that step fail.
// The failure shows up only in the log, and the old contents must still be there byte for byte.
TEST_F(LandscapeTileSet, FailedSaveLogsAndKeepsTheOldFile)
{
    PutTileSet(kSaveInput);
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    ASSERT_EQ(0, chmod(TileSetFile().c_str(), 0444));
    KernelLog mark;
    tiles->SaveTileSet();
    EXPECT_TRUE(mark.Contains(std::string("WriteXmlFile: Could not delete original file ") + kTileSetPath));
    EXPECT_EQ(kSaveInput, ReadFile(TileSetFile()));
    // Write permission comes back before the fixture takes the folder down.
    chmod(TileSetFile().c_str(), 0644);
}

// A texture that failed to load has no name to write, so the save must skip its element rather
// than write an empty name, and still write its neighbours.
TEST_F(LandscapeTileSet, TextureWithoutANameIsLeftOutOfTheSave)
{
    // Set before CreateBlank, because that is where the textures load.
    host.device.FailLoad("data\\tiles\\gone.dds");
    host.device.FailLoad("data\\tiles\\lost.dds");
    PutTileSet("<TileSetName><AlphaSets><Set name='A'><mask1 name='gone.dds'/><mask1 name='kept.dds'/></Set>"
               "</AlphaSets><LandTypes><type name='T'><tile file='lost.dds'/><tile file='here.dds'/></type>"
               "</LandTypes></TileSetName>");
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    // The failed mask still takes a place in the list, so a list may hold the id -1 next to usable
    // textures.
    ASSERT_EQ(2u, tiles->GetAlphaSets()[0].masks[0].size());
    KernelLog mark;
    tiles->SaveTileSet();
    std::string saved = ReadFile(TileSetFile());
    EXPECT_NE(std::string::npos, saved.find("name=\"kept.dds\""));
    EXPECT_NE(std::string::npos, saved.find("file=\"here.dds\""));
    EXPECT_EQ(std::string::npos, saved.find("name=\"\""));
    EXPECT_EQ(std::string::npos, saved.find("file=\"\""));
    // The message gives the id of the failed load, -1, since there is no name to report.
    EXPECT_TRUE(mark.Contains("TileSet: texture -1 has no name, not saved in data\\tiles\\TileInfo.xml"));
}

}  // namespace
}  // namespace test
