/*
 * Makes compound guns from their prototype and looks up the firing type through the first entry of
 * the parts description.
 */
#include "Server/Objects/Guns/CompoundGunPrototypeInfo.h"

#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Guns/CompoundGun.h"
#include "Server/Objects/Guns/GunPrototypeInfo.h"

Obj* CompoundGunPrototypeInfo::CreateObject()
{
    return new CompoundGun(this);
}

int CompoundGunPrototypeInfo::GetFiringType() const
{
    // Emptiness is tested first because begin() of an empty container must not be dereferenced
    // below.
    if (m_partsDescription.empty() || !G_PROTOTYPE_MANAGER)
        return 13;
    const GunPrototypeInfo* gun = dynamic_cast<const GunPrototypeInfo*>(
        G_PROTOTYPE_MANAGER->GetPrototypeInfo(m_partsDescription.begin()->second.PrototypeId));
    return gun ? gun->m_firingType : 13;
}
