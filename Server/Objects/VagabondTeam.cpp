// VagabondTeam: the prototype, the class and the generation of its vehicle.
#include "Server/Objects/VagabondTeam.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/WanderersGenerator.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/XmlFile.h"

namespace {

// Fills the creation slot of the class record. A team needs its prototype, so real ones come from
// VagabondTeamPrototypeInfo::CreateObject.
Object* CreateVagabondTeamDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

// The record holds this function rather than a pointer to Team's record, so the base is looked up
// when asked for and not during static initialisation.
rtClass* VagabondTeamBase()
{
    return Team::GetStaticClass();
}

const char kWareListDelimiters[] = "(), ;\t";

}  // namespace

void AddRandomWareTo(Obj* vehicle, const std::vector<CStr>& wares)
{
    // A null vehicle casts to null and ends here, so Generate can pass the result of its id lookup
    // unchecked.
    IVehicle* target = dynamic_cast<IVehicle*>(vehicle);
    // Without wares the draw would divide by zero: such a vehicle gets none.
    if (!target || wares.empty())
        return;
    // The ware is drawn before the amount; swapping the two would change the results for the same
    // random sequence. With three wares, a draw of 7 picks index 1.
    const size_t ware = size_t(EngineRand()) % wares.size();
    // The remainder is 0 to 2 and the added one makes it 1 to 3, so a draw of 7 gives 2.
    const int amount = EngineRand() % 3 + 1;
    target->AddItemsToRepository(wares[ware], amount);
}

void JoinWanderers(Team& team, const std::vector<int>& vehicleIds)
{
    for (int id : vehicleIds)
    {
        Obj* vehicle = ObjectOfClass<Obj>(id);
        IVehicle* member = dynamic_cast<IVehicle*>(vehicle);
        if (!member)
            continue;
        member->SetGamePositionOnGround(member->GetPosition(), true);
        member->SetRandomSkin();
        team.AddChild(vehicle);
    }
}

// ---- prototype

bool VagabondTeamPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!TeamPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_generatorPrototype, element, "VehicleGeneratorPrototype");
    CStr wares;
    // The list is replaced only when the attribute is read; otherwise the wares already held
    // remain.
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
    // Without a prototype the id keeps its initial -1, which makes Generate refuse later.
    if (!info)
        return;
    // A missing prototype manager also gives -1 and so is logged as an unknown generator.
    // Construction carries on either way.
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
    // Null comes from an unresolved id, a missing manager or a prototype of another class; all
    // three end in the assertion below.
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
    // records whatever count it is asked for: the team takes them all, so
    // that none stays in the world without a team.
    JoinWanderers(*this, ids);
    // Wares come after joining, in a second pass that looks each id up again and draws separately
    // for each vehicle. If the team's own prototype is not found, the vehicles stay members
    // without wares.
    if (const VagabondTeamPrototypeInfo* info = GetPrototypeInfo())
        for (int id : ids)
            AddRandomWareTo(ObjectOfClass<Obj>(id), info->m_wares);
}
