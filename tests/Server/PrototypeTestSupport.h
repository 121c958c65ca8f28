#pragma once
// Prototype infos of two test classes for the prototype manager's tests,
// fuzz target and bench: "TestUnit" (registered as a class, with an "Armor"
// key, a full copy for inheritance, a refresh counter and a "Fail" key that
// fails its read) and "TestPlain" (the base info: no copy, no class record).
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/Kernel.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/clazz.h"

#include <vector>

namespace test {

// Its record lives in a function so the header serves several programs.
class TestUnit : public Object
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestUnit", sizeof(TestUnit), &Create, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }

private:
    static Object* Create() { return new TestUnit; }
    static rtClass* Base() { return Object::GetStaticClass(); }
};

class UnitInfo : public PrototypeInfo
{
public:
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override
    {
        PrototypeInfo::LoadFromXML(doc, element);
        ReadIntAttribute(m_armor, element, "Armor");
        bool fail = false;
        XmlGetAttributeBool(fail, element, "Fail");
        return !fail;
    }
    bool CopyFrom(const PrototypeInfo& other) override
    {
        CopyBase(other);
        m_armor = static_cast<const UnitInfo&>(other).m_armor;
        return true;
    }
    void PostLoad() override { PostLoadOrder().push_back(m_prototypeId); }
    void LoadFromModel(XmlDocument*, XmlNode*) override { ++m_refreshes; }
    unsigned GetBasePrice() const override { return unsigned(m_armor) * 10u; }

    // The ids whose PostLoad ran, in order, since the last clear.
    static std::vector<int>& PostLoadOrder()
    {
        static std::vector<int> order;
        return order;
    }

    int m_armor = 0;
    int m_refreshes = 0;
};

inline PrototypeInfo* CreateTestInfo(const CStr& className)
{
    if (className == "TestUnit")
        return new UnitInfo;
    if (className == "TestPlain")
        return new PrototypeInfo;
    return nullptr;
}

inline void RegisterTestPrototypeClasses()
{
    if (g_Kernel && !g_Kernel->FindClass(CStr("TestUnit")))
        g_Kernel->RegisterClass(TestUnit::GetStaticClass());
}

}  // namespace test
