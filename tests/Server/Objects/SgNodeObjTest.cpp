/*
 * Checks how an object placed in a level keeps its pose and its scene node in step, and how lights
 * gain and lose theirs with the weather. Objects come from small XML prototypes, are driven
 * through setters, property ids, saves and updates, and are then compared with the node they hold.
 * The light cases add a World whose weather decides whether shadows are visible; it is installed
 * as weather and shadow source for one test and taken out again afterwards. A node may be replaced
 * or vanish on such calls, so it is fetched again from its object after each one.
 */
#include "LocationObjectsSupport.h"

#include "Server/Objects/PropertyIds.h"
#include "Server/ServerWorldHost.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"
#include "weather/Weather.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using test::LocationObjectsTest;

// "bare" names no model, so it is the case of an object without a node. The other two use
// different models, so a test can tell from the item name which one a node was built from.
const char kSceneNodePrototypes[] =
    "<Prototype Class=\"SgNodeObj\" Name=\"bare\" />\n"
    "<Prototype Class=\"SgNodeObj\" Name=\"post\" ModelFile=\"pole\" />\n"
    "<Prototype Class=\"LightObj\" Name=\"lamp\" ModelFile=\"lamp\" />\n";

// The EXPECT form does not stop at the first mismatch, so a failure shows all the components that
// differ.
void ExpectNodeVectorEq(const CVector& expected, const CVector& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
}

void ExpectNodeQuaternionEq(const Quaternion& expected, const Quaternion& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
    EXPECT_FLOAT_EQ(expected.w, actual.w);
}


class SgNodeObjTest : public LocationObjectsTest
{
protected:
    // The base constructor runs before that of a derived fixture, so LightSwitchTest finds these
    // prototypes loaded too.
    SgNodeObjTest() { LoadPrototypes(kSceneNodePrototypes); }

    // The model item the node was made of.
    std::string ModelOf(SgNode* node) { return models.GetItemName(node->m_itemId).c_str(); }

    // The default argument gives a plain SgNodeObj; lights are asked for as Make<LightObj>.
    // Callers check the result for null before they use it.
    template <class T = SgNodeObj>
    T* Make(const char* prototype)
    {
        return level->Create<T>(prototype);
    }
};

TEST_F(SgNodeObjTest, AnEmptyModelHasNoNodeAndKeepsThePoseForALaterNode)
{
    SgNodeObj* object = Make("bare");
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(nullptr, object->GetNode());

    // With no node to hold it, the pose has to live in the object. The quaternion is of unit
    // length, 0.36 + 0.64 = 1, so normalising would not alter it.
    const CVector at(12, 3, 40);
    const Quaternion turned(0, 0.6f, 0, 0.8f);
    object->SetPosition(at);
    object->SetRotation(turned);
    EXPECT_EQ(nullptr, object->GetNode());
    EXPECT_FALSE(object->IsNodeChanged());

    object->SetSgNode(CStr("lamp"));
    SgNode* node = object->GetNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ("lamp", ModelOf(node));
    ExpectNodeVectorEq(at, node->GetPosition());
    ExpectNodeQuaternionEq(turned, node->GetRotation());
    // The node stores its creator as an integer made from an Object pointer. The cast to Object
    // comes first because a base pointer may differ in address from the derived one.
    intptr_t creator = 0;
    ASSERT_TRUE(node->GetPropertyRaw(SGNODE_PROP_CREATOR, &creator));
    EXPECT_EQ(reinterpret_cast<intptr_t>(static_cast<Object*>(object)), creator);
    EXPECT_TRUE(scene->IsNodeLinked(node));
}

TEST_F(SgNodeObjTest, TheModelPropertyRebuildsTheNodeInPlace)
{
    SgNodeObj* object = Make("post");
    ASSERT_NE(nullptr, object);
    ASSERT_NE(nullptr, object->GetNode());
    EXPECT_EQ("pole", ModelOf(object->GetNode()));

    // The pose is set before the model changes, so the new node can only have it by taking it
    // over.
    const CVector at(30, 1, 20);
    const Quaternion turned(0.6f, 0, 0, 0.8f);
    object->SetPosition(at);
    object->SetRotation(turned);
    AIParam model;
    model.SetString(CStr("lamp"));
    object->SetPropertyById(PropertyIds::ModelFile, model);

    SgNode* node = object->GetNode();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ("lamp", ModelOf(node));
    ExpectNodeVectorEq(at, node->GetPosition());
    ExpectNodeQuaternionEq(turned, node->GetRotation());
    // The current value follows the change, while the default still gives the prototype's model.
    EXPECT_STREQ("lamp", object->GetPropertyById(PropertyIds::ModelFile).ToString().c_str());
    EXPECT_STREQ("pole", object->GetDefaultPropertyById(PropertyIds::ModelFile).ToString().c_str());

    // A model that makes no node leaves the object without one.
    model.SetString(CStr("nothing"));
    object->SetPropertyById(PropertyIds::ModelFile, model);
    EXPECT_EQ(nullptr, object->GetNode());
}

TEST_F(SgNodeObjTest, TheUpdateRelinksAMovedNodeAndKeepsTheFlagWhileChangesArePending)
{
    SgNodeObj* object = Make("post");
    ASSERT_NE(nullptr, object);
    SgNode* node = object->GetNode();
    ASSERT_NE(nullptr, node);
    // The cell column is noted before the move; x = 900 lies far enough away to fall in another
    // one.
    const int firstCell = node->m_cellRect->x0;

    AIParam far;
    far.SetVector(CVector(900, 0, 10));
    object->SetPropertyById(PropertyIds::Pos, far);
    EXPECT_TRUE(object->IsNodeChanged());
    ExpectNodeVectorEq(CVector(900, 0, 10), node->GetPosition());

    // The node has not taken its new transform yet: it still reports changes.
    object->Update(0.1f, 0);
    EXPECT_TRUE(object->IsNodeChanged());

    // Once its transform is rebuilt, the relink puts it into its new cells.
    node->UpdateXForms(false, true);
    node->m_changes = 0;
    object->Update(0.1f, 0);
    EXPECT_FALSE(object->IsNodeChanged());
    int x0, z0, x1, z1;
    // The rectangle for the present place must equal the one the node is linked under. Comparing
    // with the old column as well shows that it really moved.
    node->GetCellRect(x0, z0, x1, z1);
    EXPECT_NE(firstCell, x0);
    EXPECT_EQ(x0, node->m_cellRect->x0);
    EXPECT_EQ(x1, node->m_cellRect->x1);
}

TEST_F(SgNodeObjTest, TheIdentityRotationIsNotWrittenAndASaveReloadsToTheSameBytes)
{
    SgNodeObj* plain = Make("post");
    ASSERT_NE(nullptr, plain);
    plain->SetName(CStr("plainPost"));
    plain->SetPosition(CVector(5, 0, 7));
    // Values equal to the defaults are left out: the identity rotation and the prototype's own
    // model. The position differs, so it is written.
    const std::string plainText = SavedText(plain);
    EXPECT_EQ(std::string::npos, plainText.find("Rot=")) << plainText;
    EXPECT_NE(std::string::npos, plainText.find("Pos=")) << plainText;
    EXPECT_EQ(std::string::npos, plainText.find("ModelFile=")) << plainText;

    SgNodeObj* turned = Make("post");
    ASSERT_NE(nullptr, turned);
    turned->SetName(CStr("turnedPost"));
    turned->SetPosition(CVector(-3.5f, 2, 8.25f));
    turned->SetRotation(Quaternion(0, 0.6f, 0, 0.8f));
    turned->SetSgNode(CStr("lamp"));
    const std::string first = SavedText(turned);
    EXPECT_NE(std::string::npos, first.find("Rot=")) << first;
    EXPECT_NE(std::string::npos, first.find("ModelFile=\"lamp\"")) << first;

    // The original leaves the container before its text is loaded, so the two never stand in the
    // level together.
    turned->Remove();
    level->world.container->ProcessQueues();
    SgNodeObj* loaded = dynamic_cast<SgNodeObj*>(LoadedFrom(first));
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetNode());
    EXPECT_EQ("lamp", ModelOf(loaded->GetNode()));
    ExpectNodeVectorEq(CVector(-3.5f, 2, 8.25f), loaded->GetNode()->GetPosition());
    // Comparing the whole text would also show an attribute that was lost, added or formatted
    // differently on the way.
    EXPECT_EQ(first, SavedText(loaded));
}

TEST_F(SgNodeObjTest, DirectCreationAndCloningAreRefused)
{
    // The recorder collects the failed assertions, so the test can look for their text after the
    // calls have returned null.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, SgNodeObj::GetStaticClass()->CreateObject());
    EXPECT_EQ(nullptr, LightObj::GetStaticClass()->CreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    SgNodeObj* object = Make("post");
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(nullptr, object->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    EXPECT_STREQ("LightObj", Make<LightObj>("lamp")->GetClassName());
}

// The world host of the game server, counting the world's calls.
class CountingLightHost : public ServerWorldHost
{
public:
    // The call is counted and then passed on, so the lights really switch.
    void SwitchLightsByDayTime() override
    {
        ++switches;
        ServerWorldHost::SwitchLightsByDayTime();
    }
    int switches = 0;
};

// Each entry of the visibility array gets the same value, so the outcome does not depend on which
// one is consulted.
Weather* AddLightTestWeather(WeatherManager& manager, const char* name, bool shadows)
{
    Weather* weather = new WeatherClear;
    weather->SetName(CStr(name));
    for (bool& visible : weather->m_shadowVisibility)
        visible = shadows;
    manager.m_weathers.push_back(weather);
    manager.m_activeWeathers.push_back(weather);
    return weather;
}

class LightSwitchTest : public SgNodeObjTest
{
protected:
    LightSwitchTest() : world(new World)
    {
        m_previousWorldHost = SetWorldHost(&lightHost);
        m_previousWeatherHost = SetWeatherHost(world.get());
        host.world.shadows = world.get();
    }
    // The body runs before the members are destroyed, so the globals stop pointing at the world
    // and the light host while both still exist.
    ~LightSwitchTest() override
    {
        host.world.shadows = nullptr;
        SetWeatherHost(m_previousWeatherHost);
        SetWorldHost(m_previousWorldHost);
    }
    // The change goes through LoadState with a small XML state, and the weather is chosen by name,
    // so the name must be one added before.
    void ChangeWeatherTo(const char* name)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> state(doc->CreateNode(XML_NODE_ELEMENT, "Weather"));
        doc->AppendChild(state.get());
        state->SetAttribute("WeatherName", name);
        world->GetWeatherManager().LoadState(doc.get(), state.get());
    }

    CountingLightHost lightHost;
    std::unique_ptr<World> world;
    WorldHost* m_previousWorldHost = nullptr;
    WeatherHost* m_previousWeatherHost = nullptr;
};

TEST_F(LightSwitchTest, TheWeatherSwitchesEveryLightByItsShadowsAndKeepsTheirPose)
{
    WeatherManager& weather = world->GetWeatherManager();
    weather.m_current = AddLightTestWeather(weather, "Day", true);
    AddLightTestWeather(weather, "Night", false);

    LightObj* lamps[2] = {Make<LightObj>("lamp"), Make<LightObj>("lamp")};
    ASSERT_NE(nullptr, lamps[0]);
    ASSERT_NE(nullptr, lamps[1]);
    const CVector places[2] = {CVector(10, 2, 10), CVector(40, 3, 20)};
    // One lamp keeps the identity rotation and the other is turned, so a pose lost in the switch
    // would show.
    const Quaternion turns[2] = {Quaternion(), Quaternion(0, 0.6f, 0, 0.8f)};
    for (int i = 0; i < 2; ++i)
    {
        lamps[i]->SetPosition(places[i]);
        lamps[i]->SetRotation(turns[i]);
    }
    SgNodeObj* post = Make("post");
    ASSERT_NE(nullptr, post);
    ASSERT_NE(nullptr, post->GetNode());

    // Daylight at the level's set-up: no light has a node; the post keeps
    // its own.
    ASSERT_TRUE(weather.InitForLevel());
    EXPECT_EQ(1, lightHost.switches);
    for (LightObj* lamp : lamps)
        EXPECT_EQ(nullptr, lamp->GetNode());
    EXPECT_NE(nullptr, post->GetNode());

    const char* changes[] = {"Night", "Day", "Night"};
    for (int round = 0; round < 3; ++round)
    {
        ChangeWeatherTo(changes[round]);
        // The set-up made the first switch, so rounds 0, 1 and 2 bring the count to 2, 3 and 4:
        // exactly one per change.
        EXPECT_EQ(2 + round, lightHost.switches);
        // Rounds 0 and 2 are "Night", without shadows, so the lamps are lit; round 1 is "Day" and
        // takes their nodes away.
        const bool lit = round != 1;
        for (int i = 0; i < 2; ++i)
        {
            SgNode* node = lamps[i]->GetNode();
            ASSERT_EQ(lit, node != nullptr) << round << " " << i;
            // The object's own pose is read in the dark round too, where there is no node to ask.
            ExpectNodeVectorEq(places[i], lamps[i]->GetPosition());
            ExpectNodeQuaternionEq(turns[i], lamps[i]->GetRotation());
            if (node)
            {
                ExpectNodeVectorEq(places[i], node->GetPosition());
                ExpectNodeQuaternionEq(turns[i], node->GetRotation());
            }
        }
    }
    EXPECT_NE(nullptr, post->GetNode());
}

TEST_F(SgNodeObjTest, WithoutAWorldShadowsCountAsVisibleAndLightsGoDark)
{
    LightObj* lamp = Make<LightObj>("lamp");
    ASSERT_NE(nullptr, lamp);
    ASSERT_NE(nullptr, lamp->GetNode());
    // The prototype is not marked as updating, so the light goes dark through the static call
    // below and not through an update of its own.
    EXPECT_FALSE(level->prototypes.GetPrototypeInfo(lamp->GetPrototypeId())->m_isUpdating);
    LightObj::SwitchAllByDayTime();
    EXPECT_EQ(nullptr, lamp->GetNode());
}

}  // namespace
