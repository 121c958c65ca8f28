/*
 * Tests a ware through its prototype: how it is made, how its durability is clamped as a property
 * and under modifiers, how its price follows that durability, and what of it reaches the XML. The
 * fixture's prototype manager supplies the wares, and Make hands them out in an owning pointer
 * local to the test, so that they die before the manager that describes them. The save test
 * instead puts two wares into a global container, which it creates and destroys itself.
 */
#include "WareTestSupport.h"

#include "Server/Modifier.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/Ware.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Deletes through the Object base, to which the Ware pointer converts, so that base needs a
// virtual destructor. The unique_ptr does not call it for null.
struct DeleteObject
{
    void operator()(Object* object) const { delete object; }
};
typedef std::unique_ptr<Ware, DeleteObject> WarePtr;

// A store whose prices run at a fixed share.
class Store : public Obj, public ISchwarzCoefficientSource
{
public:
    // The same for any object: a price of 100 becomes 50 at this store, and 20 becomes 10.
    float GetSchwarzCoefficient(const Obj*) const override { return 0.5f; }
};

class WareTest : public ::testing::Test
{
protected:
    WareTest()
    {
        // The fixture is built anew for each test, so both registrations have to bear being
        // repeated in one process. The prototypes, a member, are loaded before them.
        Obj::RegisterPropertyNames();
        Ware::RegisterPropertyNames();
    }
    // The name has to be one of the fixture's wares, as the lookup is used unchecked. The class is
    // compared before the static cast, which checks nothing itself.
    WarePtr Make(const char* prototype)
    {
        Obj* object = prototypes.Ware(prototype)->CreateObject();
        EXPECT_EQ(Ware::GetStaticClass(), object->GetClass());
        return WarePtr(static_cast<Ware*>(object));
    }
    static AIParam Float(float f)
    {
        AIParam p;
        p.SetFloat(f);
        return p;
    }

    test::WarePrototypes prototypes;
};

TEST_F(WareTest, IsMadeFromItsPrototypeOnly)
{
    WarePtr potatoes = Make("potatoes");
    EXPECT_EQ(5, potatoes->GetMaxItems());
    EXPECT_EQ(2.5f, potatoes->GetDurability().Value.value);
    EXPECT_EQ(0.0f, potatoes->GetDurability().Min.value);
    EXPECT_EQ(2.5f, potatoes->GetDurability().Max.value);
    EXPECT_EQ(prototypes.Ware("potatoes"), potatoes->GetPrototypeInfo());
    EXPECT_FALSE(potatoes->CanHaveChild(Ware::GetStaticClass()));
    EXPECT_FALSE(potatoes->CanHaveChild(Obj::GetStaticClass()));

    // Both refused ways of making a ware assert as well as return null, so the recorder has to
    // stand before them. The text it looks for is the asserted expression, quotes included.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, potatoes->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    EXPECT_EQ(nullptr, Ware::GetStaticClass()->m_fnCreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    EXPECT_TRUE(Ware::GetStaticClass()->IsDerivedFrom(Obj::GetStaticClass()));
    EXPECT_STREQ("Ware", Ware::GetStaticClass()->m_name);
}

TEST_F(WareTest, DurabilityIsPropertyNineteenKeptWithinItsBounds)
{
    WarePtr ware = Make("potatoes");
    EXPECT_EQ(PropertyIds::Durability, ware->GetPropertyId("durability"));
    EXPECT_EQ(PropertyIds::Name, ware->GetPropertyId("Name"));
    EXPECT_STREQ("Durability", ware->GetPropertyNameById(19).c_str());
    EXPECT_EQ(0, ware->GetPropertySaveMode(19));

    // The bounds are 0 and 2.5: 7 is cut to 2.5 and -1 raised to 0, and the set reports success
    // all the same. The default stays at the prototype's 2.5 throughout.
    struct Row
    {
        float set, stored;
    } rows[] = {{1.25f, 1.25f}, {7.0f, 2.5f}, {-1.0f, 0.0f}};
    for (const Row& row : rows)
    {
        EXPECT_TRUE(ware->SetPropertyById(19, Float(row.set)));
        EXPECT_EQ(row.stored, ware->GetPropertyById(19).AsFloat()) << row.set;
        EXPECT_EQ(2.5f, ware->GetDefaultPropertyById(19).AsFloat());
    }
    // Other ids are Obj's.
    AIParam name;
    name.SetString(CStr("sack"));
    EXPECT_TRUE(ware->SetPropertyById(PropertyIds::Name, name));
    EXPECT_STREQ("sack", ware->GetPropertyById(PropertyIds::Name).ToString().c_str());
}

TEST_F(WareTest, DurModifierWorksOnTheValueWithTheMaximumAsReference)
{
    WarePtr ware = Make("potatoes");
    ware->GetDurability().Value.Set(1.0f);
    Modifier wear;
    wear.Set(CStr("dur"), MO_DIV, Float(0.2f));  // minus 0.2 of the maximum
    EXPECT_TRUE(ware->ApplyModifier(wear));
    // 1.0 - 0.2 * 2.5 = 0.5; a share of the current value would have left 0.8.
    EXPECT_FLOAT_EQ(0.5f, ware->GetDurability().Value.value);
    Modifier repair;
    // The name matches in capitals too, and 0.5 + 10 stops at the maximum of 2.5.
    repair.Set(CStr("DUR"), MO_ADD, Float(10.0f));
    EXPECT_TRUE(ware->ApplyModifier(repair));
    EXPECT_EQ(2.5f, ware->GetDurability().Value.value);

    Modifier other;
    other.Set(CStr("hp"), MO_ADD, Float(1.0f));
    EXPECT_FALSE(ware->ApplyModifier(other));
    Modifier belong;
    belong.Set(CStr("belong"), MO_SET, Float(7.0f));
    EXPECT_TRUE(ware->ApplyModifier(belong));
    EXPECT_EQ(7, ware->GetBelong());
}

TEST_F(WareTest, WorthFollowsTheDurabilityAndTheStoresCoefficient)
{
    WarePtr ware = Make("potatoes");
    Store store;
    EXPECT_EQ(100, ware->GetSchwarz());
    EXPECT_EQ(50, ware->GetSchwarzFor(&store));
    // 0.5 / 2.5 = 0.2, so the 100 falls to 20 and the store's 50 to 10.
    ware->GetDurability().Value.Set(0.5f);  // a fifth left
    EXPECT_EQ(20, ware->GetSchwarz());
    EXPECT_EQ(10, ware->GetSchwarzFor(&store));
    // The share is now 0, but the price has a floor of 1.
    ware->GetDurability().Value.Set(0.0f);
    EXPECT_EQ(1, ware->GetSchwarz());

    // A ware without durability is worth the least price, not a division by 0.
    prototypes.Ware("calmWare")->m_durability = 0.0005f;
    WarePtr brittle = Make("calmWare");
    EXPECT_EQ(1, brittle->GetSchwarz());
}

TEST_F(WareTest, AWornDurabilityIsSavedAndLoadedBack)
{
    // Only classes the kernel does not find are registered, so the test can run after others in
    // the same process.
    for (rtClass* record : {Obj::GetStaticClass(), ObjContainer::GetStaticClass(), Ware::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
    ObjContainer* container = ObjContainer::CreateGlobal();
    ASSERT_NE(nullptr, container);
    Ware* worn = static_cast<Ware*>(prototypes.Ware("potatoes")->CreateObject());
    Ware* fresh = static_cast<Ware*>(prototypes.Ware("potatoes")->CreateObject());
    ASSERT_NE(-1, container->AddObject(worn));
    ASSERT_NE(-1, container->AddObject(fresh));
    // Only one ware is worn; the other keeps the prototype's value and shows what the save leaves
    // out.
    worn->SetPropertyById(PropertyIds::Durability, Float(1.25f));

    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> wornElement(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    ref_ptr<XmlNode> freshElement(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    EXPECT_TRUE(worn->SaveToXML(doc.get(), wornElement.get()));
    EXPECT_TRUE(fresh->SaveToXML(doc.get(), freshElement.get()));
    EXPECT_STREQ("1.250", wornElement->GetAttribute("Durability"));
    EXPECT_EQ(nullptr, freshElement->GetAttribute("Durability")) << "the prototype's value is not written";

    // Starts at 2.5, so the 1.25 can only come from the XML, while the maximum is still the
    // prototype's.
    WarePtr loaded = Make("potatoes");
    EXPECT_TRUE(loaded->LoadFromXML(doc.get(), wornElement.get()));
    EXPECT_EQ(1.25f, loaded->GetDurability().Value.value);
    EXPECT_EQ(2.5f, loaded->GetDurability().Max.value);
    ObjContainer::DestroyGlobal();
}

}  // namespace
