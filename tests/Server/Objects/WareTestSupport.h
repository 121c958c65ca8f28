#pragma once
// A prototype manager over the ware fixtures (prototypes/Wares.xml): three
// wares ("potatoes" with dispersion 10, "calmWare" without, "wild" with
// values out of range) and the test unit "gun", a prototype of another
// class. It stands as G_PROTOTYPE_MANAGER while it lives.
#include "../PrototypeTestSupport.h"

#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Ware.h"
#include "core/DataSources.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

namespace test {

inline PrototypeInfo* CreateWareTestInfo(const CStr& className)
{
    if (className == "Ware")
        return new WarePrototypeInfo;
    return CreateTestInfo(className);
}

class WarePrototypes
{
public:
    WarePrototypes() : m_dir(PV_TEST_DATA)
    {
        RegisterTestPrototypeClasses();
        m_previousFactory = PrototypeManager::SetInfoFactory(CreateWareTestInfo);
        g_Kernel->GetDataSources()->AddDirectory("prototypes", "*.*", true);
        m_previousManager = G_PROTOTYPE_MANAGER;
        G_PROTOTYPE_MANAGER = &manager;
        manager.LoadPrototypes("prototypes/Wares.xml");
    }
    ~WarePrototypes()
    {
        G_PROTOTYPE_MANAGER = m_previousManager;
        g_Kernel->GetDataSources()->ForgetDirectory("prototypes");
        PrototypeManager::SetInfoFactory(m_previousFactory);
    }
    int Id(const char* name) const { return manager.GetPrototypeId(CStr(name)); }
    WarePrototypeInfo* Ware(const char* name) const
    {
        return static_cast<WarePrototypeInfo*>(manager.FindPrototypeInfo(CStr(name)));
    }

    // First, so that the assertions of the loading are on record.
    AssertRecorder asserts;
    KernelLog loadLog;
    WorkingDir m_dir;
    PrototypeManager manager;

private:
    PrototypeManager::InfoFactory m_previousFactory;
    PrototypeManager* m_previousManager;
};

}  // namespace test
