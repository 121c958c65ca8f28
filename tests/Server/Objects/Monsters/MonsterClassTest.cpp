// The pattern every monster class follows: no object without its
// prototype, no clone, the typed description, and property tables that
// answer the class's names before the base's.
#include "BossTestSupport.h"

#include "Server/Objects/Monsters/MonsterClass.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::BossTest;

// A monster level of the pattern with a table of its own over the simple
// object's.
class TableMonster : public SimplePhysicObj
{
    DECLARE_RTCLASS(TableMonster)
public:
    explicit TableMonster(const SimplePhysicObjPrototypeInfo* info) : SimplePhysicObj(info) {}
    DECLARE_MONSTER_PROPERTY_TABLE()
};

MONSTER_RTCLASS(TableMonster, SimplePhysicObj, nullptr)
MONSTER_PROPERTY_TABLE(TableMonster, SimplePhysicObj)

void TableMonster::RegisterPropertyNames()
{
    // "Mass" again under an id of its own, and a new name.
    s_properties.RegisterProperty("Mass", 900, PROPERTY_SAVE_NEVER);
    s_properties.RegisterProperty("Rage", 901, PROPERTY_SAVE_ALWAYS);
}

TEST_F(BossTest, AMonsterClassRecordMakesNothingByName)
{
    for (const char* name : {"BossArm", "BossMetalArm", "BossMetalArmLoad"})
    {
        SCOPED_TRACE(name);
        test::AssertRecorder recorder;
        rtClass* record = g_Kernel->FindClass(CStr(name));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->CreateObject(), nullptr);
        EXPECT_TRUE(recorder.Saw("!\"Object cannot be created directly\""));
    }
}

TEST_F(BossTest, AMonsterRefusesToBeClonedAndNamesItsOwnRecord)
{
    PlayerVehicle(CVector(64, 5, 84));
    BossArm* arm = Arm();
    BossMetalArm* metal = MetalArm();
    BossMetalArmLoad* load = Load(level->world.container->CreateNewObject(PrototypeId("load"), CStr(), -1, -1));
    ASSERT_TRUE(arm && metal && load);
    struct Row
    {
        Obj* object;
        const char* record;
        const char* base;
    } rows[] = {{arm, "BossArm", "VehiclePart"},
                {metal, "BossMetalArm", "SimplePhysicObj"},
                {load, "BossMetalArmLoad", "DummyObject"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.record);
        test::AssertRecorder recorder;
        EXPECT_EQ(row.object->Clone(), nullptr);
        EXPECT_TRUE(recorder.Saw("!\"Object cannot be cloned\""));
        EXPECT_EQ(std::string(row.object->GetClass()->m_name), row.record);
        EXPECT_EQ(std::string(row.object->GetClass()->m_fnGetBase()->m_name), row.base);
    }
}

TEST_F(BossTest, TheDescriptionIsTypedAndNullOutsideTheTable)
{
    BossArm* arm = Arm();
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(arm->GetPrototypeInfo(), nullptr);
    EXPECT_EQ(arm->GetPrototypeInfo()->m_criticalNumExplodedLoads, 1);
    arm->SetPrototypeId(-1);
    EXPECT_EQ(arm->GetPrototypeInfo(), nullptr);
    arm->SetPrototypeId(level->prototypes.GetPrototypeCount());
    EXPECT_EQ(arm->GetPrototypeInfo(), nullptr);
    // A description of another kind is none of this class.
    arm->SetPrototypeId(PrototypeId("load"));
    EXPECT_EQ(arm->GetPrototypeInfo(), nullptr);
    arm->SetPrototypeId(PrototypeId("arm"));
}

TEST_F(BossTest, APropertyTableAnswersTheClassNamesBeforeTheBase)
{
    TableMonster::RegisterPropertyNames();
    const PropertyTable& table = TableMonster::s_properties;
    EXPECT_EQ(table.GetBase(), &SimplePhysicObj::s_properties);
    EXPECT_EQ(table.GetPropertyId("Mass"), 900);
    EXPECT_EQ(table.GetPropertyId("Rage"), 901);
    EXPECT_EQ(table.GetPropertySaveMode(900), PROPERTY_SAVE_NEVER);
    // Names the class does not have are the base's.
    EXPECT_EQ(table.GetPropertyId("NodeScale"), SIMPLEPHYSICOBJ_PROPERTY_NODE_SCALE);
    EXPECT_EQ(SimplePhysicObj::s_properties.GetPropertyId("Mass"), SIMPLEPHYSICOBJ_PROPERTY_MASS);
    PropertyTable::IdSet ids;
    table.CollectPropertyIds(ids);
    EXPECT_TRUE(ids.count(901) && ids.count(SIMPLEPHYSICOBJ_PROPERTY_MASS));
}

}  // namespace
