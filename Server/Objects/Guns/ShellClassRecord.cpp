/*
 * Holds helpers for shells and their effects: passing a property down a node tree, stretching a
 * shell's collision box over its last step, and creating the blast wave of a shell.
 */
#include "Server/Objects/Guns/ShellClassRecord.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "scene/SgNode.h"

void SetPropertyOnNodeTree(SgNode* node, int id, const void* value)
{
    if (!node)
        return;
    node->SetPropertyRaw(id, value);
    // A child that is not an SgNode becomes null in the cast and ends at the check above, so its
    // subtree is left out.
    for (Object* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        SetPropertyOnNodeTree(dynamic_cast<SgNode*>(child), id, value);
}

void StretchShellBox(SimplePhysicObj& shell, const CVector& step)
{
    const SimplePhysicObjPrototypeInfo* info = shell.GetPrototypeInfo();
    if (!info || info->m_primitives.empty())
        return;
    const CVector size = info->m_size;
    float g = step.Length() - size.z;
    if (!(g > 0.0f))
        g = 0.0f;
    // Worked on a copy of the prototype's boxes, so the stretch starts from the plain size each
    // time and does not build up. With size.z 1 and a step of 3, g is 2: the box is 3 long,
    // centred at -1, and its front stays at 0.5.
    ModelGeomInfos primitives = info->m_primitives;
    primitives.front().m_position = CVector(0, 0, -g * 0.5f);
    primitives.front().m_sizes = CVector(size.x, size.y, size.z + g);
    shell.SetPrimitives(primitives);
}

Obj* RaiseShellBlastWave(int prototypeId, Obj& shell, int gunId, const CVector& point)
{
    if (prototypeId == -1 || !theObjects)
        return nullptr;
    Obj* made = theObjects->GetEntityByObjId(theObjects->CreateNewObject(prototypeId, CStr(), -1, -1));
    if (!made)
        return nullptr;
    IBlastWave* wave = dynamic_cast<IBlastWave*>(made);
    if (wave)
        wave->SetSourceGun(shell.GetId());
    if (PhysicObj* physic = dynamic_cast<PhysicObj*>(made))
        physic->SetPosition(point);
    // An object that is no IBlastWave is still placed, given the belong and returned.
    if (wave)
        wave->SetDamageSource(gunId);
    made->SetBelong(shell.GetBelong());
    return made;
}
