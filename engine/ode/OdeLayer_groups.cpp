// Body groups taken out of their world and put back, and the contact joints
// the layer makes.
//
// ODE cannot hold a body outside every world, so a group that leaves is
// parked: its bodies move to the parked list and are disabled in ODE without
// a notice, its non-contact joints are counted out of the world, and its
// free contact joints are destroyed. Putting it back restores each body's own
// enabled state.
#include "core/Assert.h"
#include "ode/OdeLayerRecords.h"

namespace OdeLayer {

namespace {

bool IsContact(dJointID j)
{
    return ::dJointGetType(j) == dJointTypeContact;
}

void Park(BodyRecord* b)
{
    UnlinkBody(b);
    LinkBody(b, LIST_PARKED);
    ::dBodyDisable(b->body);
}

void Unpark(BodyRecord* b)
{
    UnlinkBody(b);
    LinkBody(b, b->disabled ? LIST_DISABLED : LIST_ENABLED);
    if (!b->disabled)
        ::dBodyEnable(b->body);
}

// The walk both moves share: from the first body over non-contact joints,
// the body pushed last taken first, each body turned once (a body pushed
// twice is passed over). Non-contact joints gather into joints, contact
// joints into contacts when asked for; each joint is gathered once.
void WalkGroup(BodyRecord* first, bool parking, RecordSet<dJointID>& joints, RecordSet<dJointID>* contacts)
{
    RecordVector<BodyRecord*> stack;
    stack.push_back(first);
    while (!stack.empty())
    {
        BodyRecord* b = stack.back();
        stack.pop_back();
        if ((b->list == LIST_PARKED) == parking)
            continue;
        if (parking)
            Park(b);
        else
            Unpark(b);
        const int n = ::dBodyGetNumJoints(b->body);
        for (int i = 0; i < n; ++i)
        {
            dJointID j = ::dBodyGetJoint(b->body, i);
            if (IsContact(j))
            {
                if (contacts)
                    contacts->insert(j);
                continue;
            }
            joints.insert(j);
            BodyRecord* o = FindBody(OtherBody(j, b->body));
            if (o && (o->list == LIST_PARKED) != parking && o->home == first->home)
                stack.push_back(o);
        }
    }
}

}  // namespace

void dBodyRemoveGroupFromWorld(dBodyID body)
{
    BodyRecord* first = FindBody(body);
    if (!first || first->list == LIST_PARKED)
        return;
    WorldRecord* w = first->home;
    RecordSet<dJointID> contacts;
    RecordSet<dJointID> joints;
    WalkGroup(first, true, joints, &contacts);
    for (dJointID j : contacts)
    {
        if (w->freeContacts.count(j))
            OdeLayer::dJointDestroy(j);
    }
    for (dJointID j : joints)
        w->parkedJoints.insert(j);
}

void dBodyAddGroupToWorld(dBodyID body, dWorldID world)
{
    BodyRecord* first = FindBody(body);
    if (!first || first->list != LIST_PARKED)
        return;
    if (first->home->world != world)
    {
        AssertFailed(StrFormat("dBodyAddGroupToWorld: body %p goes back only to the world it was made in",
                               static_cast<void*>(body)).c_str(),
                     __FILE__, __LINE__);
        return;
    }
    RecordSet<dJointID> joints;
    WalkGroup(first, false, joints, nullptr);
    for (dJointID j : joints)
        first->home->parkedJoints.erase(j);
}

dJointID dJointCreateContact(dWorldID world, dJointGroupID group, const dContact* contact)
{
    dJointID j = ::dJointCreateContact(world, group, contact);
    if (!group)
    {
        if (WorldRecord* w = FindWorld(world))
            w->freeContacts.insert(j);
    }
    return j;
}

void dJointDestroy(dJointID joint)
{
    // ODE does not tell a joint's world; there are few worlds.
    for (auto& entry : GetRegistry().worlds)
    {
        entry.second->freeContacts.erase(joint);
        entry.second->parkedJoints.erase(joint);
    }
    ::dJointDestroy(joint);
}

}  // namespace OdeLayer
