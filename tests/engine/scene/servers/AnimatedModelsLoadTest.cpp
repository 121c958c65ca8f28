// The animated models server's items: the model list, levels of detail,
// skin filters, reconciling loads, AddItem, PostLoad and the look-ups by
// name.
#include "AnimatedModelsTestSupport.h"

#include "StaticModelsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using test::KernelLog;

// Each test writes an XML model list that points at draft model files on disk, runs the server
// over it through Load, LoadItemRefs or AddItem, and then inspects the items, the fake host and
// the captured log. Items are addressed by their index in the server, so most expectations depend
// on the order in which items are held. That order changes when a later load drops some of them.
class AnimatedModelsLoad : public test::AnimServerTest
{
protected:
    // The checks here are EXPECT and not ASSERT, because a fatal gtest assertion returns from the
    // enclosing function and cannot be used in a constructor.
    AnimatedModelsLoad()
    {
        for (const char* name : {"knight.sam", "archer.sam", "horse.sam", "tower.sam"})
            EXPECT_TRUE(test::WriteDraftModel(Path(name)));
    }

    // Builds one list element. The extra text is pasted as it stands into the start tag and the
    // children between the tags, with no escaping, so callers supply well-formed attributes and
    // elements themselves.
    std::string Model(const std::string& id, const std::string& file, const std::string& extra = "",
                      const std::string& children = "")
    {
        return "<model id=\"" + id + "\" file=\"" + Path(file) + "\" " + extra + ">" + children + "</model>\n";
    }
};

// One element carries all the parsing cases together: known and unknown action names, a sound
// without an id, bones that exist and one that does not, and an action repeated in another case.
TEST_F(AnimatedModelsLoad, SoundsActionsAndEffectsOfOneModel)
{
    std::string list = WriteList(
        "list.xml",
        Model("knight", "knight.sam", "",
              "<sound action=\"STAND1\"/>"
              "<sound action=\"ATTACK1\" id=\"swing\" looped=\"1\"/>"
              "<sound action=\"NOSUCH\" id=\"lost\"/>"
              "<action name=\"ATTACK1\" startAttackFrame=\"2\" endAttackFrame=\"5\" skin=\"1\" cfg=\"3\">"
              "<lp id=\"b3\" effect_id=\"spark\"/>"
              "<lp id=\"nobone\" effect_id=\"smoke\" restartOnAnimationChange=\"1\" ImmediateRemove=\"0\"/>"
              "<lp id=\"b1\" effect_id=\"dust\" restartOnAnimationChange=\"2\" ImmediateRemove=\"2\"/>"
              "</action>"
              "<action name=\"attack1\"><lp id=\"b2\" effect_id=\"never\"/></action>"
              "<action name=\"STAND1\"/>"));
    Load({"knight"}, list);
    ASSERT_EQ(1, server->GetItemCount());
    AnimatedModelItem* item = Item(0);
    ASSERT_TRUE(item);
    // Sound and action slots are indexed by action number: 0 is STAND1 and 4 is ATTACK1. A sound
    // element without an id leaves an empty name in its slot.
    EXPECT_EQ(CStr(""), item->m_sounds[0]);
    EXPECT_EQ(CStr("swing"), item->m_sounds[4]);
    EXPECT_EQ(1, item->m_soundLooped[4]);
    EXPECT_EQ(0, item->m_soundLooped[0]);
    // The empty name of STAND1 reaches the host as well, while "lost" does not, because NOSUCH is
    // no action name and its element is passed over.
    EXPECT_EQ((std::set<std::string>{"", "swing"}), animHost.soundNames);

    const ModelAction& attack = item->m_actions[4];
    EXPECT_EQ(2, attack.m_startAttackFrame);
    EXPECT_EQ(5, attack.m_endAttackFrame);
    EXPECT_EQ(1, attack.m_skin);
    EXPECT_EQ(3, attack.m_cfg);
    // The lower-case "attack1" is no action name: its "lp" is not read.
    ASSERT_EQ(3u, attack.m_effects.size());
    EXPECT_EQ(CStr("b3"), attack.m_effects[0].m_boneName);
    EXPECT_EQ(CStr("spark"), attack.m_effects[0].m_effectName);
    EXPECT_EQ(3, attack.m_effects[0].m_bone);
    // The bone name is turned into an index during the load, but the effect name is not: its id
    // stays -1 until PostLoad resolves it.
    EXPECT_EQ(-1, attack.m_effects[0].m_effectId);
    // With neither attribute given, an effect does not restart on a change of animation and is
    // removed at once.
    EXPECT_FALSE(attack.m_effects[0].m_restartOnAnimationChange);
    EXPECT_TRUE(attack.m_effects[0].m_immediateRemove);
    // An unknown bone does not drop the record. It stays in the list with bone index -1, which is
    // why three effects are counted above.
    EXPECT_EQ(-1, attack.m_effects[1].m_bone);
    EXPECT_TRUE(attack.m_effects[1].m_restartOnAnimationChange);
    EXPECT_FALSE(attack.m_effects[1].m_immediateRemove);
    // The value 2 does not count as set for either flag. For ImmediateRemove this also overrides
    // the default, which would have been true.
    EXPECT_FALSE(attack.m_effects[2].m_restartOnAnimationChange);
    EXPECT_FALSE(attack.m_effects[2].m_immediateRemove);
    const ModelAction& stand = item->m_actions[0];
    // An action element without attributes or children leaves an empty effect list and -1 in the
    // numeric fields, the mark for a value that was not given.
    EXPECT_TRUE(stand.m_effects.empty());
    EXPECT_EQ(-1, stand.m_startAttackFrame);
    EXPECT_EQ(-1, stand.m_cfg);
    EXPECT_EQ(CStr(Path("knight.sam").c_str()), server->GetItemSource(0));
}

// Numeric attributes come back through the item queries 0 to 6, while "composite" and "passable"
// end up as flags on the loaded model.
TEST_F(AnimatedModelsLoad, FlagsBecomeItemParametersAndModelFlags)
{
    std::string list = WriteList(
        "list.xml", Model("knight", "knight.sam",
                          "shadow=\"3\" windwavy=\"1\" trans=\"7\" tessellate=\"4\" trackland=\"5\" shadowVolume=\"6\" "
                          "composite=\"yes\" passable=\"true\"") +
                        Model("archer", "archer.sam"));
    Load({"knight", "archer"}, list);
    ASSERT_EQ(2, server->GetItemCount());
    // Indexed by query code. Shadow 3, windwavy 1 and trans 7 answer codes 0 to 2, and tessellate
    // 4, trackland 5 and shadowVolume 6 answer codes 4 to 6. Code 3 stays 0, since no attribute in
    // this list feeds it.
    const int32_t expected[7] = {3, 1, 7, 0, 4, 5, 6};
    for (int code = 0; code < 7; ++code)
    {
        // The start value -99 tells a zero that was written from an output that was never touched,
        // which matters for the second item, where every expected value is 0.
        int32_t value = -99;
        EXPECT_TRUE(server->QueryItem(0, code, &value));
        EXPECT_EQ(expected[code], value) << code;
        EXPECT_TRUE(server->QueryItem(1, code, &value));
        EXPECT_EQ(0, value) << code;
    }
    // The spellings "yes" and "true" both switch a flag on. "composite" shows up as
    // m_keepAnimated.
    EXPECT_TRUE(Item(0)->m_models[0]->m_keepAnimated);
    EXPECT_TRUE(Item(0)->m_models[0]->m_passable);
    EXPECT_FALSE(Item(1)->m_models[0]->m_keepAnimated);
    EXPECT_FALSE(Item(1)->m_models[0]->m_passable);
    EXPECT_FALSE(Item(0)->m_useImpostors);
}

TEST_F(AnimatedModelsLoad, TheBoxIsReplacedOnlyByBothCorners)
{
    std::string list = WriteList("list.xml", Model("plain", "knight.sam") +
                                                 Model("half", "knight.sam", "bBoxMin=\"-5 -6 -7\"") +
                                                 Model("both", "knight.sam", "bBoxMin=\"-1 -2 -3\" bBoxMax=\"4 5.5 6\""));
    Load({"plain", "half", "both"}, list);
    ASSERT_EQ(3, server->GetItemCount());
    AnimatedModel* plain = Item(0)->m_models[0];
    AnimatedModel* half = Item(1)->m_models[0];
    AnimatedModel* both = Item(2)->m_models[0];
    // All three items use the same model file, so "plain" shows the box that the file gives. A
    // lone bBoxMin of -5 -6 -7 must leave that box as it was, not move one corner.
    EXPECT_EQ(plain->m_boxMin.x, half->m_boxMin.x);
    EXPECT_EQ(plain->m_boxMin.y, half->m_boxMin.y);
    EXPECT_EQ(plain->m_boxMax.z, half->m_boxMax.z);
    EXPECT_EQ(-1.0f, both->m_boxMin.x);
    EXPECT_EQ(-2.0f, both->m_boxMin.y);
    EXPECT_EQ(-3.0f, both->m_boxMin.z);
    EXPECT_EQ(4.0f, both->m_boxMax.x);
    EXPECT_EQ(5.5f, both->m_boxMax.y);
    EXPECT_EQ(6.0f, both->m_boxMax.z);

    CVector size;
    // The look-up ignores case, so "BOTH" finds "both". The extent is the maximum minus the
    // minimum on each axis: 4 - (-1) = 5, 5.5 - (-2) = 7.5 and 6 - (-3) = 9.
    server->GetModelExtent(size, "BOTH");
    EXPECT_EQ(5.0f, size.x);
    EXPECT_EQ(7.5f, size.y);
    EXPECT_EQ(9.0f, size.z);
    // The vector still holds 5, 7.5 and 9 from the call above, so the zeros prove that an unknown
    // name clears it.
    server->GetModelExtent(size, "nobody");
    EXPECT_EQ(0.0f, size.x);
    EXPECT_EQ(0.0f, size.y);
    EXPECT_EQ(0.0f, size.z);
}

// Checks the parser by itself first, then that the filter given in a reference's params reaches
// the model of that reference.
TEST_F(AnimatedModelsLoad, SkinFiltersFromParams)
{
    struct Case
    {
        const char* params;
        bool all;
        std::set<int> skins;
    };
    // The number list counts only when a semicolon ends it: "skins:0" without one means all skins,
    // and so does a closed list without numbers. Brackets, commas, blanks and tabs merely separate
    // numbers, and text before "skins:" or after the semicolon is ignored, so the second case
    // yields 1 and 3.
    const Case cases[] = {
        {"skins:(0,2);", false, {0, 2}},
        {"x=1 skins: 3\t( 1 ) ;tail", false, {1, 3}},
        {"skins:0", true, {}},
        {"skins:", true, {}},
        {"skins:( , );", true, {}},
        {"", true, {}},
        {"nothing;", true, {}},
    };
    for (const Case& c : cases)
    {
        SkinFilter filter = AnimatedModelsServer::ParseSkinFilter(CStr(c.params));
        EXPECT_EQ(c.all, filter.m_all) << c.params;
        // Both sides are compared as sets, so the order in which the parser stores the indices
        // does not matter.
        EXPECT_EQ(c.skins, std::set<int>(filter.m_skinIndices.begin(), filter.m_skinIndices.end())) << c.params;
    }

    std::string list = WriteList("list.xml", Model("knight", "knight.sam") + Model("archer", "archer.sam"));
    // The params are matched to the ids by position. The archer's text lacks its semicolon, so it
    // loads all skins and its set of skins stays empty.
    Load({"knight", "archer"}, list, {"skins:(0,2);", "skins:0"});
    AnimatedModel* knight = Item(0)->m_models[0];
    AnimatedModel* archer = Item(1)->m_models[0];
    EXPECT_FALSE(knight->m_loadAllSkins);
    EXPECT_EQ((std::set<int>{0, 2}), std::set<int>(knight->m_skinsToLoad.begin(), knight->m_skinsToLoad.end()));
    EXPECT_TRUE(archer->m_loadAllSkins);
    EXPECT_TRUE(archer->m_skinsToLoad.empty());
}

TEST_F(AnimatedModelsLoad, LevelsOfDetailStayContiguousOverAGap)
{
    // The bone counts 3 and 2 serve as markers: they show below that a slot was filled from a
    // level file and not from the base model. The knight gets a second level but no first.
    ASSERT_TRUE(test::WriteDraftModel(Path("knight_lod2.sam"), 3, false));
    ASSERT_TRUE(test::WriteDraftModel(Path("archer_lod1.sam"), 2, false));
    // The third level written next is a valid model, so it would fill slot 2 if the search went on
    // past this broken file.
    test::WriteFile(Path("archer_lod2.sam"), "not a model");
    ASSERT_TRUE(test::WriteDraftModel(Path("archer_lod3.sam"), 2, false));
    std::string list = WriteList("list.xml", Model("knight", "knight.sam") + Model("archer", "archer.sam") +
                                                 Model("horse", "horse.sam"));
    Load({"knight", "archer", "horse"}, list);
    ASSERT_EQ(3, server->GetItemCount());

    AnimatedModelItem* knight = Item(0);
    // The count includes the base model. The file for level 2 lands in slot 1, because levels are
    // packed without holes, so code that walks the slots up to m_lodCount meets no null.
    EXPECT_EQ(2, knight->m_lodCount);
    ASSERT_TRUE(knight->m_models[1]);
    EXPECT_EQ(3, knight->m_models[1]->m_boneCount);
    for (int level = 2; level < kModelLevels; ++level)
        EXPECT_EQ(nullptr, knight->m_models[level]);

    // A level that exists but does not load ends the search.
    AnimatedModelItem* archer = Item(1);
    EXPECT_EQ(2, archer->m_lodCount);
    ASSERT_TRUE(archer->m_models[1]);
    EXPECT_EQ(2, archer->m_models[1]->m_boneCount);
    EXPECT_EQ(nullptr, archer->m_models[2]);

    // Without any level files the item has just its base model, and the count is 1 and not 0.
    EXPECT_EQ(1, Item(2)->m_lodCount);
    EXPECT_EQ(nullptr, Item(2)->m_models[1]);
}

TEST_F(AnimatedModelsLoad, OnlyTheFirstReferencesListIsRead)
{
    std::string first = WriteList("first.xml", Model("knight", "knight.sam"));
    std::string second = WriteList("second.xml", Model("archer", "archer.sam"));
    // Each Refs call ties its ids to one list file, so joining the two results gives a single load
    // whose references name different lists.
    ResourceServer::ItemRefs refs = Refs({"knight"}, first);
    ResourceServer::ItemRefs more = Refs({"archer"}, second);
    refs.push_back(more[0]);
    KernelLog log;
    server->LoadItemRefs(refs);
    EXPECT_EQ((std::vector<std::string>{"knight"}), ItemNames());
    // The archer is present in the second list, yet it is reported as unreadable because that list
    // is not consulted. The message names the list of the failing reference, not the one that was
    // read.
    EXPECT_TRUE(test::HasMessage(log, "ServerAnimatedModels: cannot read file: file:" + second + " id = archer"));
    // The flag is the caller's way to see the outcome for each reference: 1 when its item was
    // loaded, 0 when it was not.
    EXPECT_EQ(1, refs[0].flag);
    EXPECT_EQ(0, refs[1].flag);
}

// Matching a reference to a list element respects case, unlike GetItemByName, which finds an item
// whatever the case of the name. Here "Knight" in the list does not satisfy a reference to
// "knight".
TEST_F(AnimatedModelsLoad, IdsMatchWithCase)
{
    std::string list = WriteList("list.xml", Model("Knight", "knight.sam") + Model("archer", "archer.sam"));
    KernelLog log;
    Load({"knight", "archer"}, list);
    EXPECT_EQ((std::vector<std::string>{"archer"}), ItemNames());
    EXPECT_TRUE(test::HasMessage(log, "ServerAnimatedModels: cannot read file: file:" + list + " id = knight"));
}

TEST_F(AnimatedModelsLoad, AnElementNamingAPresentItemInAnotherCaseIsSkipped)
{
    std::string list = WriteList("list.xml", Model("knight", "knight.sam") + Model("KNIGHT", "archer.sam"));
    // This first load makes the knight present, so the second one meets the element "KNIGHT" while
    // an item whose name differs just in case already exists. Two such items could not be told
    // apart by a look-up that ignores case.
    Load({"knight"}, list);
    KernelLog log;
    Load({"knight", "KNIGHT"}, list);
    EXPECT_EQ((std::vector<std::string>{"knight"}), ItemNames());
    EXPECT_TRUE(test::HasMessage(log, "ServerAnimatedModels: cannot read file: file:" + list + " id = KNIGHT"));
}

TEST_F(AnimatedModelsLoad, ProgressCountsTheModelsDoneOfThosePending)
{
    std::string list = WriteList("list.xml", Model("knight", "knight.sam") + Model("other", "archer.sam") +
                                                 Model("archer", "archer.sam") + Model("horse", "horse.sam") +
                                                 Model("tower", "tower.sam"));
    Load({"knight"}, list);
    std::vector<int> percents;
    // The lambda captures nothing, so it can serve as a plain function pointer. The vector travels
    // through the user pointer instead.
    server->SetProgress([](int percent, void* user) { static_cast<std::vector<int>*>(user)->push_back(percent); },
                        &percents);
    // knight is present: it counts as done; "other" is named by no reference.
    Load({"knight", "archer", "horse", "tower"}, list);
    // The callback is taken off before the local vector goes out of scope, because the server
    // belongs to the fixture and outlives it.
    server->SetProgress(nullptr, nullptr);
    // Three of the four references are pending, since the knight is already there. The percentages
    // are therefore thirds with the fraction dropped: 1 × 100 / 3 = 33 and 2 × 100 / 3 = 66. A
    // final 100 is not reported.
    EXPECT_EQ((std::vector<int>{0, 33, 33, 66}), percents);
    EXPECT_EQ((std::vector<std::string>{"knight", "archer", "horse", "tower"}), ItemNames());
}

TEST_F(AnimatedModelsLoad, ModelsThatDoNotLoadAreReported)
{
    // The broken model comes first in the list, so the test also shows that a failure does not
    // stop the elements after it.
    std::string list = WriteList("list.xml", Model("ghost", "missing.sam") + Model("knight", "knight.sam"));
    KernelLog log;
    Load({"ghost", "knight"}, list);
    EXPECT_EQ((std::vector<std::string>{"knight"}), ItemNames());
    EXPECT_TRUE(test::HasMessage(log, "ServerAnimatedModels: cannot read file: file:" + list + " id = ghost"));
    // Without this flag the loop would pass quietly when no timing message was logged at all.
    bool timed = false;
    for (const std::string& message : test::Messages(log))
    {
        unsigned total = 0, gam = 0;
        char tail = 0;
        // A reverse search limited to position 0 is a test for a prefix.
        if (message.rfind("### Total time: ", 0) == 0)
        {
            timed = true;
            // The trailing %c converts only if something follows the second number. A result of
            // exactly 2 therefore proves that both numbers were read and that the message ends
            // there.
            EXPECT_EQ(2, std::sscanf(message.c_str(), "### Total time: %u, GAM time: %u%c", &total, &gam, &tail))
                << message;
        }
    }
    EXPECT_TRUE(timed);
}

// When every reference names an item that is already held, the load just drops the unnamed items
// and refreshes the kept ones.
TEST_F(AnimatedModelsLoad, ASecondLoadKeepsTheNamedItemsInOrderAndReadsNoList)
{
    std::string list = WriteList("list.xml", Model("knight", "knight.sam", "", "<sound action=\"MOVE1\" id=\"steps\"/>") +
                                                 Model("archer", "archer.sam") + Model("horse", "horse.sam") +
                                                 Model("tower", "tower.sam"));
    Load({"knight", "archer", "horse", "tower"}, list);
    ASSERT_EQ(4, server->GetItemCount());
    AnimatedModelItem* knight = Item(0);
    AnimatedModelItem* horse = Item(2);
    // Cleared so that the set compared later holds only the names registered by the second load.
    animHost.soundNames.clear();
    // With the list gone from disk, an attempt to open it would leave an error in the log, which
    // the checks further down would catch.
    std::remove(list.c_str());

    KernelLog log;
    Load({"horse", "knight"}, list, {"skins:1;", ""});
    // The references name the horse first, but kept items stay in their old order. With the archer
    // and the tower gone, the horse moves from index 2 to index 1.
    EXPECT_EQ((std::vector<std::string>{"knight", "horse"}), ItemNames());
    // Equal pointers show that the items were moved within the table and not built anew, so
    // pointers to kept items survive a reload.
    EXPECT_EQ(knight, Item(0));
    EXPECT_EQ(horse, Item(1));
    // A kept item takes the filter of the new reference: the horse is now limited to skin 1, while
    // the knight's empty params still mean all skins.
    EXPECT_FALSE(horse->m_models[0]->m_loadAllSkins);
    EXPECT_TRUE(knight->m_models[0]->m_loadAllSkins);
    // The sound names of kept items are registered with the host again on each load, though the
    // items themselves are not read again.
    EXPECT_EQ((std::set<std::string>{"steps"}), animHost.soundNames);
    EXPECT_FALSE(log.Contains("ServerAnimatedModel"));
    EXPECT_FALSE(log.Contains("### Total time"));
    // The look-up by name must follow the move. An index left from the first load would still
    // answer 2.
    EXPECT_EQ(1, server->GetItemByName("horse", true));
}

TEST_F(AnimatedModelsLoad, AReloadAddsTheNewModelsAfterTheKeptOnes)
{
    std::string list = WriteList("list.xml", Model("knight", "knight.sam") + Model("archer", "archer.sam") +
                                                 Model("horse", "horse.sam"));
    Load({"knight", "archer"}, list);
    // The horse is referenced first but is new, so it goes behind the archer, which is kept. The
    // knight is not named and is dropped.
    Load({"horse", "archer"}, list);
    EXPECT_EQ((std::vector<std::string>{"archer", "horse"}), ItemNames());
}

TEST_F(AnimatedModelsLoad, ProtocolAndListFailures)
{
    {
        ResourceServer::ItemRefs refs = Refs({"knight"}, "x");
        // Only the protocol part matters here: the reference is refused before any list could be
        // read.
        refs[0].fileRef = "http:x";
        KernelLog log;
        server->LoadItemRefs(refs);
        EXPECT_TRUE(test::HasMessage(log, "Error: protocol is not supported 0"));
    }
    {
        KernelLog log;
        Load({"knight"}, Path("absent.xml"));
        // This is the singular prefix with its colon, so it matches the message about the list
        // itself and not the plural one written for a reference that found no model.
        EXPECT_TRUE(log.Contains("ServerAnimatedModel: "));
        EXPECT_EQ(0, server->GetItemCount());
    }
    {
        // The root element has another name, so the matching model inside is not read. Nothing is
        // reported for the single reference either.
        test::WriteFile(Path("other.xml"), "<Other><model id=\"knight\" file=\"" + Path("knight.sam") + "\"/></Other>");
        KernelLog log;
        Load({"knight"}, Path("other.xml"));
        EXPECT_EQ(0, server->GetItemCount());
        EXPECT_FALSE(log.Contains("cannot read file"));
    }
    KernelLog log;
    EXPECT_EQ(-1, server->AddItem("http:x", "knight"));
    EXPECT_TRUE(test::HasMessage(log, "protocol is not supported 0"));
}

TEST_F(AnimatedModelsLoad, AddItemReadsOneLevelWithoutImpostorAndFourParameters)
{
    // The level file exists on purpose: the count of 1 below shows that AddItem does not look for
    // it.
    ASSERT_TRUE(test::WriteDraftModel(Path("knight_lod1.sam"), 2, false));
    std::string list = WriteList(
        "list.xml", Model("knight", "knight.sam",
                          "shadow=\"1\" windwavy=\"2\" trans=\"3\" tessellate=\"4\" trackland=\"5\" shadowVolume=\"6\" "
                          "useImpostors=\"true\"",
                          "<action name=\"STAND1\" cfg=\"2\"><lp id=\"b1\" effect_id=\"dust\"/></action>") +
                        "<model file=\"" + Path("archer.sam") + "\"/>\n" + Model("broken", "missing.sam"));
    std::string ref = "file:" + list;
    // Taken before the call so that the later comparison can show that useImpostors="true" made
    // AddItem create no texture.
    size_t textures = animHost.animDevice.GetLiveTextureCount();
    int id = server->AddItem(ref.c_str(), "knight");
    ASSERT_EQ(0, id);
    // Found by name at once, as every look-up of the data server finds it.
    EXPECT_EQ(0, server->GetItemByName("knight", true));
    EXPECT_EQ(0, server->GetItemByName("Knight", true));
    // Asking for a name that is already present, in whatever case, returns the existing id and
    // does not add a second item.
    EXPECT_EQ(0, server->AddItem(ref.c_str(), "KNIGHT"));
    AnimatedModelItem* item = Item(0);
    EXPECT_EQ(1, item->m_lodCount);
    EXPECT_EQ(nullptr, item->m_models[1]);
    EXPECT_FALSE(item->m_useImpostors);
    EXPECT_EQ(-1, item->m_impostorTexture);
    EXPECT_EQ(textures, animHost.animDevice.GetLiveTextureCount());
    EXPECT_EQ(2, item->m_actions[0].m_cfg);
    EXPECT_EQ(1u, item->m_actions[0].m_effects.size());
    // AddItem stores the parameters for codes 0, 1, 4 and 5 only. Trans 3 and shadowVolume 6 are
    // in the element too, but codes 2 and 6 stay 0, whereas a load through references stores them.
    const int32_t expected[7] = {1, 2, 0, 0, 4, 5, 0};
    for (int code = 0; code < 7; ++code)
    {
        int32_t value = -99;
        EXPECT_TRUE(server->QueryItem(0, code, &value));
        EXPECT_EQ(expected[code], value) << code;
    }
    EXPECT_EQ(-1, server->AddItem(ref.c_str(), "archer"));  // its element has no id
    // The three failures differ: an element without an id, a model file that is missing and a name
    // that no element has. Each returns -1, and the count below shows that none leaves a partly
    // built item behind.
    EXPECT_EQ(-1, server->AddItem(ref.c_str(), "broken"));
    EXPECT_EQ(-1, server->AddItem(ref.c_str(), "nobody"));
    EXPECT_EQ(1, server->GetItemCount());
}

TEST_F(AnimatedModelsLoad, PostLoadKeepsResolvedEffectsInOrder)
{
    std::string list = WriteList("list.xml",
                                 Model("knight", "knight.sam", "",
                                       "<action name=\"ATTACK1\">"
                                       "<lp id=\"b1\" effect_id=\"spark\"/><lp id=\"b2\" effect_id=\"unknown\"/>"
                                       "<lp id=\"b3\" effect_id=\"smoke\"/></action>"
                                       "<action name=\"MOVE1\"><lp id=\"b4\" effect_id=\"lost\"/></action>"));
    Load({"knight"}, list);
    // The ids are set after the load and before PostLoad, which asks for them. "unknown" and
    // "lost" get none, so their records are to be removed.
    animHost.effectIds = {{"spark", 0x200001}, {"smoke", 0x400002}};
    server->PostLoad();
    const ModelVector<AttachedEffect>& attack = Item(0)->m_actions[4].m_effects;
    // The removed record lay between the two others, so "smoke" moves from index 2 to index 1 and
    // must bring its own id along.
    ASSERT_EQ(2u, attack.size());
    EXPECT_EQ(CStr("spark"), attack[0].m_effectName);
    EXPECT_EQ(0x200001, attack[0].m_effectId);
    EXPECT_EQ(1, attack[0].m_bone);
    EXPECT_EQ(CStr("smoke"), attack[1].m_effectName);
    EXPECT_EQ(0x400002, attack[1].m_effectId);
    // The only effect of MOVE1 had no id, so its list ends up empty, while the action itself stays
    // in the table.
    EXPECT_TRUE(Item(0)->m_actions[2].m_effects.empty());
}

TEST_F(AnimatedModelsLoad, BoneMatricesByModelName)
{
    std::string list = WriteList("list.xml", Model("knight", "knight.sam"));
    Load({"knight"}, list);
    CMatrix m = CMatrix::Identity();
    // The last argument selects the matrix. For b3, false gives an x translation of 3, the bone's
    // place in the model, and true gives 1, the step between neighbouring bones.
    ASSERT_TRUE(server->GetModelBoneMatrix("Knight", CStr("b3"), m, false));
    EXPECT_FLOAT_EQ(3.0f, m.m[3][0]);
    ASSERT_TRUE(server->GetModelBoneMatrix("knight", CStr("b3"), m, true));
    EXPECT_FLOAT_EQ(1.0f, m.m[3][0]);
    EXPECT_FALSE(server->GetModelBoneMatrix("knight", CStr("nobone"), m, false));
    EXPECT_FALSE(server->GetModelBoneMatrix("nobody", CStr("b3"), m, false));
}

TEST_F(AnimatedModelsLoad, ReleaseFreesEveryItem)
{
    std::string list = WriteList("list.xml", Model("knight", "knight.sam") + Model("archer", "archer.sam"));
    Load({"knight", "archer"}, list);
    // Release also ends the initialised state, so the server has to be set up again before further
    // use.
    EXPECT_TRUE(server->Release());
    EXPECT_EQ(0, server->GetItemCount());
    EXPECT_FALSE(server->IsInitialised());
}

}  // namespace

namespace {

// A kept item's new skin filter releases and loads set resources, not only
// the flags.
TEST_F(AnimatedModelsLoad, AKeptItemsSkinFilterLoadsAndUnloadsItsSets)
{
    // The render device is static, shared by all models, so the previous one is kept and put back
    // at the end to leave other tests unaffected.
    RenderDevice* previous = AnimatedModel::GetRenderDevice();
    AnimatedModel::SetRenderDevice(&animHost.animDevice);
    std::string list = WriteList("list.xml", Model("horse", "horse.sam"));
    Load({"horse"}, list);
    AnimatedModel* horse = Item(0)->m_models[0];
    ASSERT_EQ(horse->m_skins.size(), 1u);
    horse->m_skins[0][0].shaderName = "metal";  // the fixture's material has none
    // Loading the shader by hand gives set 0 a resource whose release can be observed. Without it
    // the pointer would be null before and after.
    horse->LoadMaterialShader(horse->m_skins[0][0].shaderName, horse->m_skins[0][0].shader);
    ASSERT_NE(horse->m_skins[0][0].shader, nullptr);

    // The model has just set 0, so a filter that asks for set 1 leaves nothing loaded. The model
    // object itself must stay the same.
    Load({"horse"}, list, {"skins:1;"});
    EXPECT_EQ(horse, Item(0)->m_models[0]);
    EXPECT_EQ(horse->m_skins[0][0].shader, nullptr);  // set 0 is no longer asked for
    EXPECT_FALSE(horse->m_loadAllSkins);

    // Empty params mean all skins, so set 0 gets its shader back.
    Load({"horse"}, list, {""});
    EXPECT_NE(horse->m_skins[0][0].shader, nullptr);
    EXPECT_TRUE(horse->m_loadAllSkins);
    // The items are released while the device that served them is still in place. Restoring the
    // previous device first would free them against another one.
    server->Release();
    AnimatedModel::SetRenderDevice(previous);
}

TEST_F(AnimatedModelsLoad, AReleasedModelIsNoLongerFoundByName)
{
    std::string list = WriteList("list.xml", Model("knight", "knight.sam") + Model("archer", "archer.sam"));
    Load({"knight", "archer"}, list);
    // The look-up is confirmed before the release, so that the -1 afterwards cannot come from a
    // name that was never registered.
    ASSERT_EQ(1, server->GetItemByName("archer", true));
    EXPECT_TRUE(server->Release());
    // An id handed out now would name whatever the next load puts there.
    EXPECT_EQ(-1, server->GetItemByName("archer", true));
    EXPECT_EQ(-1, server->GetItemByName("knight", false));
}

}  // namespace
