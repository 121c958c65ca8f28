// ObjContainer: the physical objects' links into the collision cells, all
// refreshed at once (after a level's cells were rebuilt).
#include "Server/Objects/Base/ObjContainer.h"

#include "Server/Objects/Base/PhysicObj.h"

void ObjContainer::RefreshAllCellLinks()
{
    for (int slot = m_allObjects.GetHead(); slot >= 0; slot = m_allObjects.GetRecord(slot).m_next)
    {
        PhysicObj* physic = dynamic_cast<PhysicObj*>(m_allObjects.GetRecord(slot).m_object);
        if (physic && physic->IsAlive())
            physic->RefreshCellLinks();
    }
}
