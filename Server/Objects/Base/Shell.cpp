// Shell: the gun, its carrier and its prototype, and their run-time state.
#include "Server/Objects/Base/Shell.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/rtClass.h"

namespace {

// Ties a projectile to the weapon that fired it through three ids, each -1 when unset. SetGun
// clears them and then fills them together from a live gun, and the getters look the objects up
// again on each call, so no pointer to a gun is held. Saving writes the two object ids as numbers
// and the prototype as a name; loading turns that name back into an id and puts it to the same gun
// test as SetGun does.
Object* CreateShellDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* ShellBase()
{
    return SimplePhysicObj::GetStaticClass();
}

Obj* FindLiveObject(int id)
{
    return id != -1 && theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
}

// The guns' classes lie above this library: the record is the one
// registered as "Gun", and without it no prototype is a gun's.
bool IsGunPrototype(const PrototypeInfo* info)
{
    const rtClass* gun = g_Kernel ? g_Kernel->FindClass(CStr("Gun")) : nullptr;
    return info && gun && info->IsPrototypeOf(gun);
}

}  // namespace

rtClass Shell::s_rtClass = {"Shell", sizeof(Shell), &CreateShellDirectly, &ShellBase, -1, nullptr, 0};

bool ShellPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    int price = 0;
    // A negative price must not get in, because GetBasePrice casts to unsigned and -1 would come
    // out as 4294967295. It leaves m_price as it was and does not fail the load.
    if (ReadIntAttribute(price, element, "Price") && price >= 0)
        m_price = price;
    return true;
}

Shell::Shell(const ShellPrototypeInfo* info) : SimplePhysicObj(info) {}

Shell::~Shell() = default;

Object* Shell::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

ShellPrototypeInfo* Shell::GetPrototypeInfo() const
{
    return static_cast<ShellPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void Shell::ClearGun()
{
    m_gunObjId = -1;
    m_emittedObjId = -1;
    m_gunPrototypeId = -1;
}

void Shell::SetGun(int gunId)
{
    // Cleared before the checks, so each early return below leaves the shell with no gun rather
    // than with the previous one.
    ClearGun();
    if (gunId == -1)
        return;
    Obj* gun = FindLiveObject(gunId);
    PrototypeInfo* info = gun && G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(gun->GetPrototypeId())
                                                     : nullptr;
    if (!info)
    {
        AssertFailed("gunPrototypeInfo", __FILE__, __LINE__);
        return;
    }
    if (!IsGunPrototype(info))
    {
        // The hit code would read the foreign prototype as a gun's.
        AssertFailed("gunPrototypeInfo->IsPrototypeOf( RT_CLASS_LOCAL( Gun ) )", __FILE__, __LINE__);
        return;
    }
    m_gunObjId = gunId;
    const PhysicBody* body = dynamic_cast<const PhysicBody*>(gun);
    // The carrier is read once, at this moment; a later change of the gun's owner does not reach
    // the shell. A gun that is no PhysicBody is still accepted, with -1 as its carrier.
    m_emittedObjId = body ? body->GetOwnerId() : -1;
    m_gunPrototypeId = gun->GetPrototypeId();
}

Obj* Shell::GetGun() const
{
    return FindLiveObject(m_gunObjId);
}

Obj* Shell::GetEmittingObject() const
{
    return FindLiveObject(m_emittedObjId);
}

PrototypeInfo* Shell::GetGunPrototypeInfo() const
{
    return G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(m_gunPrototypeId) : nullptr;
}

bool Shell::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "GunObjId", m_gunObjId);
    WriteIntAttribute(element, "EmittedObjId", m_emittedObjId);
    const PrototypeInfo* info = GetGunPrototypeInfo();
    element->SetAttribute("GunPrototypeName", info ? info->m_name.c_str() : "");
    return true;
}

bool Shell::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    ReadIntAttribute(m_gunObjId, element, "GunObjId");
    ReadIntAttribute(m_emittedObjId, element, "EmittedObjId");
    const CStr name(XmlAttributeText(element, "GunPrototypeName"));
    m_gunPrototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(name) : -1;
    // A name that resolves to nothing skips the test and stays at -1 without a log line. A
    // prototype that fails it loses only the prototype id; the gun and carrier ids read above are
    // kept.
    if (m_gunPrototypeId != -1 && !IsGunPrototype(GetGunPrototypeInfo()))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: prototype '") + name + "' is not a gun prototype for " + Describe());
        m_gunPrototypeId = -1;
    }
    return true;
}
