/*
 * Drives temporary locations through a scripted test kind and checks when they activate and
 * vanish, what they save, the effect they show and the hooks they call. The fixture's prototypes
 * supply the times, Patch places an object at a fixed spot, and Run steps it while noting the
 * update of each change. Time counts up through the wait, starts again from zero on activation and
 * then counts towards removal; a phase ends once its time is exceeded, not when it is merely
 * equal. The fixture also points the global relationship at its own object, so it has to put the
 * old one back.
 */
#include "LocationObjectsSupport.h"
#include "LocationTestSupport.h"

#include "Server/Objects/TemporaryLocation.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Relationship.h"
#include "scene/SgNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A kind of temporary location: its looks find what the test scripts and
// its hooks are journalled.
class TestPatch : public TemporaryLocation
{
public:
    static rtClass* GetStaticClass()
    {
        // The record is a function-local static, so registration and GetClass refer to the same
        // one. The parent is given as a function, not as a record.
        static rtClass record = {"TestPatch", sizeof(TestPatch), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestPatch(const TemporaryLocationPrototypeInfo* info) : TemporaryLocation(info) {}

    // The journal stores the hook's name and the object's id as text, such as "enter 12", so one
    // vector comparison checks kind, order and number of calls.
    void OnObjectEnter(Obj* object) override { hooks.push_back("enter " + std::to_string(object->GetId())); }
    void OnObjectLeave(Obj* object) override { hooks.push_back("leave " + std::to_string(object->GetId())); }

    // Objects the look will report. The pointers are borrowed from the level and are not freed
    // here.
    std::vector<Obj*> scripted;
    std::vector<std::string> hooks;

protected:
    // Replaces the real intersection query, so a case decides what is inside without placing any
    // geometry.
    void CollectIntersected(GeomUserDataSet& result) override { test::InsertIntersections(scripted, result); }

private:
    static rtClass* Base() { return TemporaryLocation::GetStaticClass(); }
};

// Chooses the prototype info by class name and passes unknown names on to the shared factory. The
// plain TemporaryLocation gets an info too, so its prototype loads even though no object can be
// made from it.
PrototypeInfo* CreatePatchInfo(const CStr& className)
{
    if (className == "TestPatch")
        return new test::MadeInfo<TestPatch, TemporaryLocationPrototypeInfo>;
    if (className == "VehicleDouble")
        return new test::MadeInfo<test::VehicleDouble, PhysicObjPrototypeInfo>;
    if (className == "TemporaryLocation")
        return new TemporaryLocationPrototypeInfo;
    return test::CreateLocationObjectsInfo(className);
}

class TemporaryLocationTest : public test::LocationObjectsTest
{
protected:
    TemporaryLocationTest()
    {
        // Class, property names and factory must be in place before LoadPrototypes reads XML that
        // uses them. The constructor runs for every case, hence a registration that happens once.
        test::RegisterClassOnce(TestPatch::GetStaticClass());
        SimplePhysicObj::RegisterPropertyNames();
        Location::RegisterPropertyNames();
        PrototypeManager::SetInfoFactory(CreatePatchInfo);
        m_previousRelationship = g_Relationship;
        g_Relationship = &relationship;
        // "oil" waits 2 s, lives 5 s and has an effect. "quick" leaves all three out, which gives
        // times of 0 and no effect.
        LoadPrototypes(
            "<Prototype Class=\"TestPatch\" Name=\"oil\" Radius=\"3\" ActivateTime=\"2\" TTL=\"5\" Effect=\"lamp\" />\n"
            "<Prototype Class=\"TestPatch\" Name=\"quick\" Radius=\"3\" />\n"
            "<Prototype Class=\"TemporaryLocation\" Name=\"abstract\" />\n"
            "<Prototype Class=\"VehicleDouble\" Name=\"car\" IntersectionRadius=\"1\" />\n");
    }
    // The global points at a member of this fixture and would dangle once the fixture is gone.
    ~TemporaryLocationTest() override { g_Relationship = m_previousRelationship; }

    // Returns null when the level cannot create the object, so a caller can assert on it. The
    // position of 64, 64 is what the effect case expects to find.
    TestPatch* Patch(const char* prototype)
    {
        TestPatch* patch = level->Create<TestPatch>(prototype);
        if (patch)
            patch->SetPosition(CVector(64, 0, 64));
        return patch;
    }
    // The update (1-based) at which each change happened.
    struct Timeline
    {
        // Updates are counted from 1, so 0 means that the change did not happen.
        int activatedAt = 0;
        int removedAt = 0;
    };
    Timeline Run(TestPatch* patch, float dt, int updates)
    {
        Timeline timeline;
        // The loop ends at the removal, so a removed patch gets no further update.
        for (int i = 1; i <= updates && !timeline.removedAt; ++i)
        {
            patch->Update(dt, 0);
            if (!timeline.activatedAt && patch->GetState() == TL_ACTIVE)
                timeline.activatedAt = i;
            if (patch->IsRemoved())
                timeline.removedAt = i;
        }
        return timeline;
    }

    Relationship relationship;

private:
    Relationship* m_previousRelationship = nullptr;
};

TEST_F(TemporaryLocationTest, ItWaitsActivatesAndGoesByItsTimes)
{
    struct Row
    {
        const char* prototype;
        float dt;
        // With steps of 1 s, "oil" has waited 2 s after update 2, which is not yet more than 2, so
        // it activates at update 3. Its count restarts, reaches 5 at update 8 and passes the TTL
        // at update 9. "quick" exceeds 0 at once: active at 1, gone at 2.
        int activatedAt, removedAt;
    } rows[] = {{"oil", 1.0f, 3, 9}, {"quick", 1.0f, 1, 2}};
    for (const Row& row : rows)
    {
        TestPatch* patch = Patch(row.prototype);
        ASSERT_NE(nullptr, patch);
        EXPECT_FALSE(patch->IsActive()) << row.prototype;
        const Timeline timeline = Run(patch, row.dt, 20);
        EXPECT_EQ(row.activatedAt, timeline.activatedAt) << row.prototype;
        EXPECT_EQ(row.removedAt, timeline.removedAt) << row.prototype;
    }
    // A time of 0 needs a step of positive length.
    TestPatch* still = Patch("quick");
    still->Update(0.0f, 0);
    EXPECT_EQ(TL_WAITING, still->GetState());
    still->Update(0.01f, 0);
    EXPECT_EQ(TL_ACTIVE, still->GetState());
    EXPECT_TRUE(still->IsActive());
}

TEST_F(TemporaryLocationTest, ASaveWithoutItsStateWaitsAgainWithTheSavedTime)
{
    TestPatch* patch = Patch("oil");
    Run(patch, 1.0f, 4);  // active since the third update, 1 s ago
    ASSERT_EQ(TL_ACTIVE, patch->GetState());
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(patch->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_STREQ("1.000", element->GetAttribute("TL"));
    EXPECT_STREQ("1", element->GetAttribute("TLState"));

    // A fresh patch is waiting with no time lived, so both values must come from the saved keys.
    TestPatch* resumed = Patch("oil");
    ASSERT_TRUE(resumed->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(TL_ACTIVE, resumed->GetState());
    EXPECT_FLOAT_EQ(1.0f, resumed->GetTimeLived());

    element->RemoveAttribute("TLState");
    TestPatch* older = Patch("oil");
    // Activated first, so that waiting afterwards shows the load setting the state back and not
    // just leaving a default alone.
    older->Activate();
    ASSERT_TRUE(older->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(TL_WAITING, older->GetState());
    EXPECT_FLOAT_EQ(1.0f, older->GetTimeLived());
    // 1 s lived of the 2 s wait: it activates at the second update.
    EXPECT_EQ(2, Run(older, 1.0f, 2).activatedAt);
}

// A time that is no finite number never reaches its end, and a state the
// patch does not have takes no branch: both are refused with their line.
TEST_F(TemporaryLocationTest, SavedKeysOutOfTheirRuleAreRefused)
{
    // Each row sets a single key. 4294967297 is 2^32 + 1: cut to 32 bits it would be 1, the value
    // an active patch saves, so it has to be refused before any narrowing.
    struct Row
    {
        const char* key;
        const char* value;
    } rows[] = {{"TL", "nan"}, {"TL", "-inf"}, {"TLState", "2"}, {"TLState", "-1"}, {"TLState", "4294967297"}};
    for (const Row& row : rows)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        element->SetAttribute(row.key, row.value);
        TestPatch* patch = Patch("oil");
        // The log must exist before the load to catch its warning.
        test::KernelLog log;
        // A refused key is dropped with a warning and the load still succeeds, leaving the patch
        // as new.
        ASSERT_TRUE(patch->LoadRuntimeFromXML(doc.get(), element.get()));
        EXPECT_TRUE(log.Contains(std::string("Warning: TemporaryLocation: key '") + row.key + "' value '" +
                                 row.value + "'"))
            << row.key << "=" << row.value;
        EXPECT_EQ(TL_WAITING, patch->GetState()) << row.key << "=" << row.value;
        EXPECT_EQ(0.0f, patch->GetTimeLived()) << row.key << "=" << row.value;
    }
}

TEST_F(TemporaryLocationTest, TheEffectNodeStandsAtThePlaceAndAnEmptyEffectMakesNone)
{
    TestPatch* oil = Patch("oil");
    SgNode* node = oil->CreateEffect();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ("lamp", std::string(models.GetItemName(node->m_itemId).c_str()));
    EXPECT_FLOAT_EQ(64.0f, node->GetPosition().x);
    EXPECT_FLOAT_EQ(64.0f, node->GetPosition().z);
    // The effect node is deleted by the case that asked for it.
    scene->DeleteNode(node);
    EXPECT_EQ(nullptr, Patch("quick")->CreateEffect());
}

TEST_F(TemporaryLocationTest, TheKindSeesItsEnterAndLeaveHooksOnlyWhileActive)
{
    TestPatch* patch = Patch("quick");
    test::VehicleDouble* car = level->Create<test::VehicleDouble>("car");
    patch->scripted = {car};
    // The frame time is set to the same 1 s that the updates are given.
    AIFrameTime::Set(1.0f, 0);
    patch->Update(1.0f, 0);  // inactive: no look; activates at its end
    EXPECT_TRUE(patch->hooks.empty());
    EXPECT_FALSE(patch->IsInside(car->GetId()));
    patch->scripted = {car};
    const std::string enter = "enter " + std::to_string(car->GetId());
    const std::string leave = "leave " + std::to_string(car->GetId());
    // Active now; TTL 0 removes it at the end of this update, after its
    // look: what is inside gets the leave hook.
    patch->Update(1.0f, 0);
    EXPECT_TRUE(patch->IsRemoved());
    // Comparing the whole journal also rules out a repeated hook and a leave that comes before its
    // enter.
    EXPECT_EQ((std::vector<std::string>{enter, leave}), patch->hooks);
}

TEST_F(TemporaryLocationTest, TheClassItselfMakesNothing)
{
    // The recorder is set up before the calls so that it sees their assertions. Three ways of
    // making an object are tried: the class record, a prototype and a clone.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, TemporaryLocation::GetStaticClass()->CreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    EXPECT_EQ(nullptr, level->Create<Obj>("abstract"));
    // The test kind does not override Clone, so even a patch that can be created refuses to be
    // copied.
    EXPECT_EQ(nullptr, Patch("oil")->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
}

}  // namespace
