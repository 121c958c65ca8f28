// VagabondTeam: the prototype, the class and the generation of its vehicle.
#include "Server/Objects/VagabondTeam.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/WanderersGenerator.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/XmlFile.h"

namespace {

Object* CreateVagabondTeamDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VagabondTeamBase()
{
    return Team::GetStaticClass();
}

const char kWareListDelimiters[] = "(), ;\t";

}  // namespace

void AddRandomWareTo(Obj* vehicle, const std::vector<CStr>& wares)
{
    IVehicle* target = dynamic_cast<IVehicle*>(vehicle);
    // Without wares the draw would divide by zero: such a vehicle gets none.
    if (!target || wares.empty())
        return;
    const size_t ware = size_t(EngineRand()) % wares.size();
    const int amount = EngineRand() % 3 + 1;
    target->AddItemsToRepository(wares[ware], amount);
}

// ---- prototype

bool VagabondTeamPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!TeamPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_generatorPrototype, element, "VehicleGeneratorPrototype");
    CStr wares;
    if (XmlGetAttributeString(wares, element, "WaresPrototypes"))
    {
        m_wares.clear();
        CStr::SplitByDelimiters(&wares, m_wares, kWareListDelimiters);
    }
    return true;
}

Obj* VagabondTeamPrototypeInfo::CreateObject()
{
    return new VagabondTeam(this);
}

// ---- class

rtClass VagabondTeam::s_rtClass = {"VagabondTeam", sizeof(VagabondTeam), &CreateVagabondTeamDirectly,
                                   &VagabondTeamBase, -1, nullptr, 0};

VagabondTeam::VagabondTeam(const VagabondTeamPrototypeInfo* info) : Team(info)
{
    if (!info)
        return;
    m_generatorPrototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(info->m_generatorPrototype) : -1;
    if (m_generatorPrototypeId == -1)
        KLOG(LOG_LEVEL_INFO, "Unknown VehiclesGenerator " + info->m_generatorPrototype);
}

VagabondTeamPrototypeInfo* VagabondTeam::GetPrototypeInfo() const
{
    return dynamic_cast<VagabondTeamPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void VagabondTeam::OnNoticeEnemy(int)
{
}

void VagabondTeam::Generate(const CVector& position)
{
    const WanderersGeneratorPrototypeInfo* generator =
        m_generatorPrototypeId == -1 || !G_PROTOTYPE_MANAGER
            ? nullptr
            : dynamic_cast<WanderersGeneratorPrototypeInfo*>(G_PROTOTYPE_MANAGER->GetPrototypeInfo(m_generatorPrototypeId));
    if (!generator)
    {
        AssertFailed("proto", __FILE__, __LINE__);
        return;
    }
    WanderersGeneratorPrototypeInfo::IdList ids;
    generator->CreateWanderersAt(ids, position, 1);
    // A generator without a desired count makes one vehicle of each of its
    // records whatever count it is asked for; a vagabond team is one
    // vehicle, and the others would stay in the world with no team.
    for (size_t i = 1; i < ids.size(); ++i)
        if (Obj* extra = theObjects ? theObjects->GetEntityByObjId(ids[i]) : nullptr)
            extra->Remove();
    Obj* vehicle = ids.empty() || !theObjects ? nullptr : theObjects->GetEntityByObjId(ids.front());
    IVehicle* member = dynamic_cast<IVehicle*>(vehicle);
    if (!member)
        return;
    member->SetGamePositionOnGround(member->GetPosition(), true);
    member->SetRandomSkin();
    AddChild(vehicle);
    const VagabondTeamPrototypeInfo* info = GetPrototypeInfo();
    if (info)
        AddRandomWareTo(vehicle, info->m_wares);
}
