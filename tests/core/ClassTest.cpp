/*
 * Checks the kernel's class registry, which finds and creates classes by name, and the class
 * records that answer questions of derivation. Truck derives from Vehicle and Vehicle from Object,
 * while Abstract stands beside them under Object. Their records are static and exist without being
 * registered, so tests that look up or create by name first enter them through a guard that
 * removes them again. The registry belongs to the shared kernel, so a record left behind would
 * change the ids and lookups seen by later tests. The derivation and cast tests work on the
 * records alone.
 */
#include "core/Kernel.h"
#include "core/clazz.h"
#include "core/rtClass.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Vehicle : public Object
{
    DECLARE_RTCLASS(Vehicle)
};
// The second argument is the base class, the link that the derivation tests below rely on.
IMPLEMENT_RTCLASS(Vehicle, Object, nullptr)

class Truck : public Vehicle
{
    DECLARE_RTCLASS(Truck)
};
IMPLEMENT_RTCLASS(Truck, Vehicle, nullptr)

class Abstract : public Object
{
    DECLARE_RTCLASS(Abstract)
};
// The abstract form gives a record without a creating function, which is what makes New refuse the
// class.
IMPLEMENT_ABSTRACT_RTCLASS(Abstract, Object, nullptr)

// Registers records for one test and takes them out again.
class Registered
{
public:
    // Registers in list order, which decides the ids. The records are borrowed, so they must
    // outlive the guard; here they are all static.
    explicit Registered(std::vector<rtClass*> records) : m_records(records)
    {
        for (rtClass* r : m_records)
            g_Kernel->RegisterClass(r);
    }
    // Runs also when a failed ASSERT leaves the test early, so the shared registry gets its old
    // content back.
    ~Registered()
    {
        for (rtClass* r : m_records)
            g_Kernel->UnregisterClass(r);
    }

private:
    std::vector<rtClass*> m_records;
};

TEST(ClassRegistry, IdsAreTheCountAtRegistration)
{
    int before = 0;
    rtClass** records = nullptr;
    // Called for the count alone. The array still belongs to the caller and has to be released
    // with KFree.
    g_Kernel->GetClasses(records, before);
    KFree(records);
    Registered r({&Vehicle::s_rtClass, &Truck::s_rtClass});
    EXPECT_EQ(Vehicle::s_rtClass.m_classId, before);
    EXPECT_EQ(Truck::s_rtClass.m_classId, before + 1);
}

TEST(ClassRegistry, GetClassesAnswersNameOrder)
{
    static rtClass b = {"B", 0, nullptr, nullptr, -1, nullptr, 0};
    static rtClass a = {"A", 0, nullptr, nullptr, -1, nullptr, 0};
    static rtClass la = {"a", 0, nullptr, nullptr, -1, nullptr, 0};
    // Entered in the order a, B, A, so a list in registration order would fail the checks below.
    Registered r({&la, &b, &a});
    rtClass** records = nullptr;
    int count = 0;
    g_Kernel->GetClasses(records, count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(records[i]->m_name);
    KFree(records);
    std::vector<std::string> sorted = names;
    // std::string compares by character code, which puts capitals before small letters: A (65), B
    // (66), a (97).
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("A"), at("B"));
    EXPECT_LT(at("B"), at("a"));
}

TEST(ClassRegistry, NewCreatesByExactName)
{
    Registered r({&Vehicle::s_rtClass, &Truck::s_rtClass});
    Object* truck = g_Kernel->New("Truck");
    ASSERT_NE(truck, nullptr);
    EXPECT_STREQ(truck->GetClassName(), "Truck");
    // A new object starts with no references, so nobody else owns it and the test deletes it
    // directly.
    EXPECT_EQ(truck->GetRefCount(), 0);
    EXPECT_EQ(truck->m_scriptRef, 0);
    delete truck;

    test::KernelLog log;
    EXPECT_EQ(g_Kernel->New("truck"), nullptr);
    EXPECT_TRUE(log.Contains("Kernel::New -- class truck is not registered "));
}

TEST(ClassRegistry, DuplicateAndUnknownRecordsAreAsserted)
{
    // Collects failed assertions, so that the test runs on and can inspect the registry after each
    // of them.
    test::AssertRecorder asserts;
    Registered r({&Vehicle::s_rtClass});
    int id = Vehicle::s_rtClass.m_classId;
    // The second registration must change nothing: the id and the record found under the name stay
    // those of the first.
    g_Kernel->RegisterClass(&Vehicle::s_rtClass);
    EXPECT_TRUE(asserts.Saw("NULL == cl"));
    EXPECT_EQ(Vehicle::s_rtClass.m_classId, id);
    EXPECT_EQ(g_Kernel->FindClass("Vehicle"), &Vehicle::s_rtClass);
    // Truck was not registered in this test, so there is no entry to take out.
    g_Kernel->UnregisterClass(&Truck::s_rtClass);
    EXPECT_TRUE(asserts.Saw("cmi != m_classes->end()"));
}

// The lookup keeps the class it found last: once that class is taken out,
// its name finds nothing, and a record registered again under the name is
// the one found, while other names and cases still go to the registry.
TEST(ClassRegistry, AClassTakenOutRightAfterBeingFoundIsFoundNoMore)
{
    // Another record under the same name; comparing addresses tells which of the two a lookup has
    // found.
    static rtClass stand = {"Vehicle", 0, nullptr, nullptr, -1, nullptr, 0};
    {
        Registered r({&Vehicle::s_rtClass, &Truck::s_rtClass});
        EXPECT_EQ(g_Kernel->FindClass("Vehicle"), &Vehicle::s_rtClass);
        // The repeat asks for the name found just before. Truck then takes its place, so the next
        // "Vehicle" has to be found anew, and "vehicle" must not match it.
        EXPECT_EQ(g_Kernel->FindClass("Vehicle"), &Vehicle::s_rtClass);
        EXPECT_EQ(g_Kernel->FindClass("Truck"), &Truck::s_rtClass);
        EXPECT_EQ(g_Kernel->FindClass("Vehicle"), &Vehicle::s_rtClass);
        EXPECT_EQ(g_Kernel->FindClass("vehicle"), nullptr);
    }
    // The guard has just removed both records; a remembered pointer that outlived the removal
    // would show up here.
    EXPECT_EQ(g_Kernel->FindClass("Vehicle"), nullptr);
    {
        test::KernelLog log;
        EXPECT_EQ(g_Kernel->New("Vehicle"), nullptr);
        EXPECT_TRUE(log.Contains("Kernel::New -- class Vehicle is not registered "));
    }
    Registered again({&stand});
    EXPECT_EQ(g_Kernel->FindClass("Vehicle"), &stand);
    EXPECT_EQ(g_Kernel->FindClass("Truck"), nullptr);
}

TEST(ClassRegistry, AbstractClassesCannotBeCreated)
{
    // The failed assertion is looked for in the kernel log here, by the text of its expression.
    test::KernelLog log;
    Registered r({&Abstract::s_rtClass});
    EXPECT_EQ(g_Kernel->New("Abstract"), nullptr);
    EXPECT_TRUE(log.Contains("expression m_fnCreateObject"));
}

TEST(ClassRecord, Derivation)
{
    // A class counts as derived from itself, and the relation does not run from base to derived.
    // The same table is checked by record and by name.
    struct Case
    {
        const rtClass* of;
        const rtClass* base;
        bool derived;
    } cases[] = {
        {&Truck::s_rtClass, &Truck::s_rtClass, true},   {&Truck::s_rtClass, &Vehicle::s_rtClass, true},
        {&Truck::s_rtClass, &Object::s_rtClass, true},  {&Vehicle::s_rtClass, &Truck::s_rtClass, false},
        {&Object::s_rtClass, &Vehicle::s_rtClass, false}, {&Object::s_rtClass, &Object::s_rtClass, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.of->IsDerivedFrom(c.base), c.derived) << c.of->m_name << " from " << c.base->m_name;
        EXPECT_EQ(c.of->IsDerivedFromName(c.base->m_name), c.derived);
    }
    EXPECT_FALSE(Truck::s_rtClass.IsDerivedFromName("vehicle"));
    // No guard is active here: the test by name is answered from the object's own chain of
    // records, not by a registry lookup.
    Truck t;
    EXPECT_TRUE(t.IsKindOf(&Object::s_rtClass));
    EXPECT_TRUE(t.IsKindOf("Vehicle"));
    EXPECT_FALSE(t.IsKindOf("Abstract"));
}

// KindCast answers what dynamic_cast does for registered classes: the same
// address for the class and its derived ones, null for a base, a sibling
// class or no object, const kept.
TEST(ClassRecord, KindCastAnswersAsTheCastDoes)
{
    Truck truck;
    Vehicle vehicle;
    Object plain;
    // Covers a derived object, the class itself, a plain base and no object at all.
    Object* objects[] = {&truck, &vehicle, &plain, nullptr};
    for (Object* o : objects)
    {
        EXPECT_EQ(KindCast<Vehicle>(o), dynamic_cast<Vehicle*>(o));
        EXPECT_EQ(KindCast<Truck>(o), dynamic_cast<Truck*>(o));
        EXPECT_EQ(KindCast<Abstract>(o), nullptr);
        const Object* fixed = o;
        EXPECT_EQ(KindCast<const Truck>(fixed), dynamic_cast<const Truck*>(fixed));
    }
    EXPECT_EQ(KindCast<Vehicle>(&truck), static_cast<Vehicle*>(&truck));
    EXPECT_EQ(KindCast<Truck>(&vehicle), nullptr);
}

}  // namespace
