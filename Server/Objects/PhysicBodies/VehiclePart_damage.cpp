// VehiclePart: where a hit lands on the model, what it takes from the group
// it hit, the decals and burning effects it leaves, the repair that takes
// them away, and the load points hidden with broken-off meshes.
#include "Server/Objects/PhysicBodies/VehiclePart.h"

#include "Server/ObjectInterfaces.h"
#include "Server/ProcessManager.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "core/Assert.h"
#include "core/Random.h"
#include "core/GeomRay.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SceneGraph.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgDecalsNode.h"
#include "scene/servers/DecalsServer.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Turns a hit into visible damage on a part and takes it away again on repair. TakeDamage asks
// FindHitLocation for the struck mesh, puts a decal on it, lowers the health of the mesh's group
// and, when a step is crossed, switches the group's variant through ApplyVariants, which also
// refreshes the hidden load points. UpdateEffects goes the other way when durability rises. Both
// change the skin selection held by the node, the group healths and the decal nodes kept by decal
// id. Hit points, normals and decals are in model space, and mesh numbers index the prototype's
// per-mesh lists.
const char* const kJadedEffects[3] = {"ET_PS_VEH_PART_JADED_FIRE", "ET_PS_VEH_PART_JADED_SMOKE",
                                      "ET_PS_VEH_PART_JADED_SPARKLE"};

// The hit search's ray, made on first use; destroyed with the other
// statics, before the kernel (the first static built) closes the physics
// library.
struct HitRay
{
    // Stays null until SharedHitRay fills it; deleting a null pointer does nothing, so a run
    // without a hit needs no check.
    GeomRay* ray = nullptr;
    ~HitRay() { delete ray; }
};

// One ray serves all parts. FindHitLocation sets its position and direction before each use, so
// nothing carries over between searches, but two searches must not overlap.
GeomRay* SharedHitRay()
{
    static HitRay shared;
    // The length of 8 matches kReach and the 4 units on either side of the hit point in
    // FindHitLocation; change them together. If the creation gives null, the next call tries
    // again.
    if (!shared.ray)
        shared.ray = CreateGeomRay(nullptr, nullptr, 8.0f);
    return shared.ray;
}

// The contact nearest to the far point (the first of equals); false
// without one.
bool NearestContact(const dContactGeom* contacts, int count, const CVector& far, CVector& point, CVector& normal)
{
    // Stays -1 until a contact is taken, so a count of zero ends in false with point and normal
    // untouched.
    int best = -1;
    float bestDistance = 0;
    for (int k = 0; k < count; ++k)
    {
        const CVector p(float(contacts[k].pos[0]), float(contacts[k].pos[1]), float(contacts[k].pos[2]));
        const float distance = (p - far).Length();
        if (best < 0 || distance < bestDistance)
        {
            best = k;
            bestDistance = distance;
        }
    }
    if (best < 0)
        return false;
    const dContactGeom& c = contacts[best];
    point = CVector(float(c.pos[0]), float(c.pos[1]), float(c.pos[2]));
    normal = CVector(float(c.normal[0]), float(c.normal[1]), float(c.normal[2])).GetNormalized();
    // Turns the normal away from the model's origin, whichever way the contact gave it: point (1,
    // 0, 0) with normal (-1, 0, 0) has the product -1, so the normal becomes (1, 0, 0).
    if (DotProduct(normal, point) < 0)
        normal = -normal;
    return true;
}

// The box round the segment, widened by far more than the rounding of the
// slab test: a mesh box outside it is one the slab test refuses as well,
// found with six comparisons in place of six divisions.
struct SegmentBox
{
    float lo[3], hi[3];
};

SegmentBox BoxOfSegment(const CVector& start, const CVector& direction, float length)
{
    const float a[3] = {start.x, start.y, start.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    SegmentBox box;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float b = a[axis] + d[axis] * length;
        // The margin grows with the coordinates because float rounding does: a start of 3 and a
        // length of 8 give 0.0001 * 12 = 0.0012. Min and max sort the ends, since a negative
        // direction puts the end below the start.
        const float margin = 1e-4f * (1.0f + std::fabs(a[axis]) + length);
        box.lo[axis] = std::min(a[axis], b) - margin;
        box.hi[axis] = std::max(a[axis], b) + margin;
    }
    return box;
}

// A gap on one axis is enough to keep the boxes apart. Touching faces count as overlap, which
// leaves the decision to RayTouchesBox.
bool BoxesApart(const SegmentBox& segment, const VehiclePartPrototypeInfo::MeshSlabs& box)
{
    for (int axis = 0; axis < 3; ++axis)
        if (box.lo[axis] > segment.hi[axis] || box.hi[axis] < segment.lo[axis])
            return true;
    return false;
}

// Whether the segment of the given length from start along the unit
// direction touches the box or starts inside it. The boxes around the
// meshes are axis-aligned, so a slab test gives what the library's ray and
// box collision and its point depth give, without their dispatch.
bool RayTouchesBox(const VehiclePartPrototypeInfo::MeshSlabs& box, const CVector& start, const CVector& direction,
                   float length)
{
    const float origin[3] = {start.x, start.y, start.z};
    const float dir[3] = {direction.x, direction.y, direction.z};
    // The stretch of the ray inside all slabs seen so far. Starting at 0 lets a start inside the
    // box count and refuses a box behind it. If x gives 2 to 3 and y gives 4 to 6, enter becomes
    // 4, past leave at 3, and the box is missed.
    float enter = 0, leave = length;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = box.lo[axis], hi = box.hi[axis];
        // A ray parallel to the slab would divide by almost zero. It does not cross the two faces,
        // so the start alone decides: outside them is a miss, between them the axis sets no limit.
        if (std::fabs(dir[axis]) < 1e-12f)
        {
            if (origin[axis] < lo || origin[axis] > hi)
                return false;
            continue;
        }
        float t0 = (lo - origin[axis]) / dir[axis], t1 = (hi - origin[axis]) / dir[axis];
        // Against the axis the ray meets the hi face first: from 5 along -1 with faces 1 and 2, t0
        // is 4 and t1 is 3.
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

// The index is not checked here; PlaceDecal and TransferDecals test it with HasMeshData first. The
// target points into the prototype's lists and the model's vertices instead of copying them. A
// null previousOwner fits a new decal; TransferDecals fills it in afterwards.
void FillDecalTarget(DecalTarget& target, const VehiclePartPrototypeInfo& info, int mesh)
{
    const size_t i = size_t(mesh);
    target.owner = info.m_collisionMeshes[i];
    target.triangleCount = info.m_numsTris[i];
    target.triangles = info.m_inds[i];
    target.vertices = info.m_verts[i];
    target.stride = info.m_vertsStride[i];
    target.previousOwner = nullptr;
}

// The dynamic scene's named effect of the entry; empty outside its table
// or without a scene.
CStr DecalNameOf(int index)
{
    DynamicScene* scene = DynamicScene::GetInstance();
    return scene ? scene->GetNamedEffect(index) : CStr();
}

void DeleteSceneNode(SgNode* node)
{
    composite::DeleteOwnedNode(node);
}

}  // namespace

// ---- the node's configuration

SkinSelection* VehiclePart::GetNodeConfig() const
{
    SkinSelection* config = nullptr;
    // Null stands for two cases, no node and a node that does not give the property, so callers
    // test the result before use.
    if (!m_node || !m_node->GetPropertyRaw(ANODE_PROP_SKIN_CONFIG, &config))
        return nullptr;
    return config;
}

// Call it after changing config.variants. The meshes are collected before UpdateHiddenLoadPoints
// because that method reads the drawn meshes from the node's selection to find the load points
// that lost theirs.
void VehiclePart::ApplyVariants(AnimatedModel& model, SkinSelection& config)
{
    model.EncodeSkin(config);
    model.CollectSkinMeshes(config);
    // The node holds the selection already; the body keeps its number for
    // the node it makes next.
    m_cfg = int32_t(config.skinNumber);
    UpdateHiddenLoadPoints();
}

// ---- the hit

void VehiclePart::FindHitLocation(const PartHitInfo& hit, PartHitQuery& query)
{
    if (!m_node)
        return;
    const CVector d = hit.m_hitDirection.GetNormalized();
    // The ray is brought into model space, where the mesh geoms and their slabs are, so the meshes
    // need not be moved to the part's place in the world.
    const CMatrix toModel = composite::GetNodeWorldMatrix(m_node).Invert();
    const CVector start = TransformPoint(hit.m_hitPoint - 4.0f * d, toModel);
    const CVector end = TransformPoint(hit.m_hitPoint + 4.0f * d, toModel);
    const CVector axis = TransformDirection(hit.m_hitAxis, toModel);
    const CVector mid = (start + end) * 0.5f;
    // Set before the later checks, so a search that finds no mesh still leaves the middle of the
    // segment here; a contact replaces it at the end.
    m_lastHitPoint = mid;
    // Builds a point 100 units out along the ray on the side the hit axis points to; the contact
    // nearest to it is the surface facing that side. With the middle at 0, the ray along x and the
    // axis along -x, far is -100: contacts at -1 and 1 are 99 and 101 away, so -1 wins.
    CVector r = (end - start).GetNormalized() * 100.0f;
    if (DotProduct(r, axis) < 0)
        r = -r;
    const CVector far = mid + r;
    SkinSelection* config = GetNodeConfig();
    if (!config)
    {
        AssertFailed("cfg", __FILE__, __LINE__);
        return;
    }
    AnimatedModel* model = GetModel();
    const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
    GeomRay* ray = SharedHitRay();
    if (!model || !info || !ray)
        return;
    const CVector direction = (end - start).GetNormalized();
    OdeLayer::dGeomSetPosition(ray->GetGeom(), start.x, start.y, start.z);
    ray->SetDirection(direction);
    // Above any distance that can occur: contacts lie on the ray, within about 4 units of the
    // middle, so they are at most about 104 from far.
    float best = 100000.0f;
    PartHitQuery found;
    const float kReach = 8.0f;
    const SegmentBox reach = BoxOfSegment(start, direction, kReach);
    // Nothing in the loop changes the prototype's lists: their common
    // length is read once.
    const size_t meshCount =
        std::min(std::min(info->m_boundsForMeshes.size(), info->m_collisionMeshes.size()), info->m_meshSlabs.size());
    // Walking the drawn meshes keeps variants that are not shown from being hit.
    for (ModelMesh* drawn : config->meshes)
    {
        const size_t i = size_t(drawn->m_index);
        // A drawn mesh beyond the prototype's lists ends the whole search, and query stays as it
        // was passed in even if an earlier mesh was hit.
        if (drawn->m_index < 0 || i >= meshCount)
        {
            KLOG(LOG_LEVEL_INFO, CStr("Empty info on vehicle collision meshes for model ") + model->m_fileName);
            return;
        }
        Geom* box = info->m_boundsForMeshes[i];
        Geom* mesh = info->m_collisionMeshes[i];
        if (!box || !mesh)
        {
            AssertFailed(box ? "mesh" : "box", __FILE__, __LINE__);
            continue;
        }
        const VehiclePartPrototypeInfo::MeshSlabs& slabs = info->m_meshSlabs[i];
        // The tests run from cheap to dear, and the triangle query below is reached only by a mesh
        // whose box the ray touches.
        if (!slabs.valid || BoxesApart(reach, slabs) || !RayTouchesBox(slabs, start, direction, kReach))
            continue;
        dContactGeom contacts[3];
        const int count = dCollide(ray->GetGeom(), mesh->GetGeom(), 3, contacts, sizeof(dContactGeom));
        CVector point, normal;
        if (!NearestContact(contacts, count, far, point, normal))
            continue;
        const float distance = (point - far).Length();
        if (distance >= best)
            continue;
        best = distance;
        found.m_mesh = int(i);
        found.m_group = drawn->m_skinGroup;
        found.m_point = point;
        found.m_normal = normal;
    }
    if (found.m_mesh < 0)
        return;
    found.m_model = model;
    found.m_config = config;
    // The caller's query is written only on a hit, so TakeDamage knows a miss by the negative mesh
    // number.
    query = found;
    m_lastHitPoint = found.m_point;
}

void VehiclePart::TakeDamage(const PartHitInfo& hit)
{
    const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
    if (!info || info->m_modelItem == -1)
        return;
    PartHitQuery query;
    FindHitLocation(hit, query);
    if (query.m_mesh < 0)
        return;
    const CVector& n = query.m_normal;
    // A horizontal vector at right angles to the normal, as -n.z * n.x + n.x * n.z is 0. For a
    // vertical normal such as (0, 1, 0) it has no length and could not be normalized, so the x
    // axis stands in.
    CVector t(-n.z, 0, n.x);
    if (t.Length() < 0.00001f)
        t = CVector(1, 0, 0);
    // Placed before the group checks, so a hit on a mesh without a group or without variants still
    // leaves its mark. If the variant changes below, this decal moves to the new mesh with the
    // others.
    AddDamageDecal(query.m_point, n, t.GetNormalized(), query.m_mesh, hit.m_decalId);

    AnimatedModel& model = *query.m_model;
    SkinSelection& config = *query.m_config;
    const int groupIndex = query.m_group;
    if (groupIndex < 0 || size_t(groupIndex) >= m_groups.size() || size_t(groupIndex) >= model.m_meshGroups.size() ||
        size_t(groupIndex) >= config.variants.size())
        return;
    const SkinGroup& skinGroup = model.m_meshGroups[size_t(groupIndex)];
    const int variantCount = int(skinGroup.variants.size());
    if (variantCount < 2)
        return;
    GroupHealth& g = m_groups[size_t(groupIndex)];
    g.Health = std::min(std::max(g.Health - hit.m_durabilityLoss, 0.0f), g.MaxHealth);
    // A group without health to lose has no step to cross: its look stays.
    if (!(g.MaxHealth > 0))
        return;
    // Rounds up, so the last variant waits until health is almost gone. With 3 variants and a
    // maximum of 100, health 100 gives 2.999, k 2 and variant 0; health 50 gives 1.999, k 1 and
    // variant 1; health 0 gives 0.999, k 0 and variant 2.
    const int k = int(float(variantCount - 1) / g.MaxHealth * g.Health + 1.0f - 0.001f);
    int variant = variantCount - k - 1;
    // As unsigned, a negative variant becomes a huge number, so one comparison covers both ends of
    // the range.
    if (unsigned(variant) >= unsigned(variantCount))
        variant = variantCount - 1;
    if (uint32_t(variant) != config.variants[size_t(groupIndex)])
    {
        Obj* owner = GetOwnerObj();
        if (owner && dynamic_cast<IVehicle*>(owner))
            owner->SendEvent(GE_PART_BROKEN, 0.0f, AIParam(), AIParam());
        config.variants[size_t(groupIndex)] = uint32_t(variant);
        ApplyVariants(model, config);
        const CMatrix world = composite::GetNodeWorldMatrix(m_node);
        CMatrix look;
        // The normal is taken to world space and turned round, so the effect's view direction runs
        // into the surface that was hit.
        look.LookAt(CVector(0, 0, 0), -TransformDirection(n, world), CVector(0, 1, 0));
        Quaternion rotation;
        rotation.FromMatrix(look);
        CreateSgNodeAt(CStr("ET_PS_VEH_PART_BROKEN"), TransformPoint(query.m_point, world), rotation, true);
        // A variant lists indices into the group's meshes, and those hold the model mesh numbers
        // TransferDecals needs. The first mesh takes over the decals; a variant without meshes has
        // nothing to carry them, so no transfer is made.
        const auto& meshes = skinGroup.variants[size_t(variant)];
        if (!meshes.empty() && meshes.front() >= 0 && size_t(meshes.front()) < skinGroup.meshes.size())
            TransferDecals(query.m_mesh, skinGroup.meshes[size_t(meshes.front())]);
    }
    // A group burns once: a set JadedEffect stops a second one. For random numbers from 0 to 32767
    // the index is 0 to 2: 10922 gives 0, 10923 gives 1 and 32767 gives 2.
    if (g.Health < 0.01f && g.MaxHealth > 0.01f && !g.JadedEffect)
        AttachJadedEffect(groupIndex, CStr(kJadedEffects[3 * EngineRand() / 32768]), query.m_point, true);
}

// ---- the repair

void VehiclePart::UpdateEffects(float oldValue)
{
    if (!(m_durability.Value.value > oldValue) || !m_node)
        return;
    SkinSelection* config = GetNodeConfig();
    AnimatedModel* model = GetModel();
    if (!config || !model || m_groups.size() != model->m_meshGroups.size())
        return;
    const float increase = m_durability.Value.value - oldValue;
    bool changed = false;
    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        GroupHealth& g = m_groups[i];
        // The whole rise goes to every group, not a share of it: durability going from 40 to 60
        // adds 20 to each, up to its own maximum.
        g.Health = std::min(std::max(g.Health + increase, 0.0f), g.MaxHealth);
        const int variantCount = int(model->m_meshGroups[i].variants.size());
        // Neither a group without health nor one without variants has a
        // variant to go back to.
        if (g.MaxHealth > 0 && variantCount > 0 && i < config->variants.size())
        {
            // Cuts the health range into equal bands, one per variant. With 3 variants and a
            // maximum of 100, health 70 gives 0.9 and variant 0, health 50 gives 1.5 and variant
            // 1. Health 0 gives 3, one past the end, hence the limit below.
            int variant = int((g.MaxHealth - g.Health) / g.MaxHealth * float(variantCount));
            if (variant >= variantCount)
                variant = variantCount - 1;
            if (uint32_t(variant) != config->variants[i])
            {
                config->variants[i] = uint32_t(variant);
                changed = true;
            }
        }
    }
    // Any rise in durability puts out all burning effects and, further down, removes all decals,
    // whether or not a variant changed. With the slot empty, a later hit can light a group again.
    DeleteJadedEffects();
    if (changed)
        ApplyVariants(*model, *config);
    DeleteDecalNodes();
    if (IVehicle* vehicle = dynamic_cast<IVehicle*>(GetOwnerObj()))
        vehicle->RepairWheels();
}

void VehiclePart::DeleteJadedEffects()
{
    for (GroupHealth& g : m_groups)
        if (g.JadedEffect)
        {
            DeleteSceneNode(g.JadedEffect);
            g.JadedEffect = nullptr;
        }
}

// The map is emptied along with the nodes; a key left behind would hand AddDamageDecal a deleted
// node.
void VehiclePart::DeleteDecalNodes()
{
    for (auto& entry : m_decalNodes)
        DeleteSceneNode(entry.second);
    m_decalNodes.clear();
}

// ---- effects and decals

void VehiclePart::DeleteLooseNodes()
{
    // Only nodes without a parent are deleted here, such as those loaded from a save and not yet
    // attached. A node with a parent is left where it hangs.
    for (GroupHealth& g : m_groups)
        if (g.JadedEffect && !g.JadedEffect->GetParent())
        {
            DeleteSceneNode(g.JadedEffect);
            g.JadedEffect = nullptr;
        }
    for (auto& entry : m_decalNodes)
        if (entry.second && !entry.second->GetParent())
        {
            DeleteSceneNode(entry.second);
            entry.second = nullptr;
        }
}

// A null child, a missing node or a child that already has a parent makes this a no-op, so
// PostLoadStep2 can pass its entries without testing them.
void VehiclePart::AttachToNode(SgNode* child)
{
    if (!m_node || !child || child->GetParent())
        return;
    m_node->AddChild(child);
    child->UpdateXForms(false, true);
}

// The position is in the space of the part's node. The slot is overwritten without deleting what
// it held, so it must be empty: TakeDamage and LoadRuntimeFromXML test it and SetPassed clears it.
// Without attach the effect stays parentless until PostLoadStep2.
bool VehiclePart::AttachJadedEffect(int group, const CStr& name, const CVector& position, bool attach)
{
    if (group < 0 || size_t(group) >= m_groups.size())
        return false;
    SgNode* effect = CreateSgNodeByName(name, 0, CVector(1, 1, 1), this, true);
    // An effect the servers do not know leaves the group without one.
    if (!effect)
        return false;
    // The name is kept on the node because saving and the map passage read it back from there to
    // make the effect again.
    effect->SetName(name);
    m_groups[size_t(group)].JadedEffect = effect;
    effect->SetPosition(position);
    if (attach)
        AttachToNode(effect);
    return true;
}

// Keeps one node per decal id: a node already under the id is deleted once the new one exists. The
// item is set before the node joins the scene. Null comes back if the kernel gives no object of
// this class, and the map is then unchanged.
SgDecalsNode* VehiclePart::MakeDecalsNode(int decalId, int item, bool attach)
{
    Object* made = g_Kernel ? g_Kernel->New(CStr("SgDecalsNode")) : nullptr;
    SgDecalsNode* node = dynamic_cast<SgDecalsNode*>(made);
    if (!node)
    {
        delete made;
        return nullptr;
    }
    int32_t word = item;
    node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &word);
    if (attach)
        AttachToNode(node);
    SgDecalsNode*& slot = m_decalNodes[decalId];
    if (slot && slot != node)
        DeleteSceneNode(slot);
    slot = node;
    return node;
}

void VehiclePart::PlaceDecal(SgDecalsNode* node, const CVector& center, const CVector& normal,
                             const CVector& tangent, int mesh)
{
    const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
    if (!node || !info || !info->HasMeshData(mesh))
        return;
    DecalTarget target;
    FillDecalTarget(target, *info, mesh);
    // Nine floats in the order centre, normal, tangent. The record points at locals, so it is
    // valid only during this call.
    const float decal[9] = {center.x, center.y, center.z, normal.x, normal.y, normal.z, tangent.x, tangent.y, tangent.z};
    DecalAddRecord record{decal, &target};
    node->SetPropertyRaw(DECAL_PARAM_ADD, &record);
}

// A negative decal id means no decal. Hits with the same id gather in one node, made at the first
// of them; if the name has no item, nothing enters the map and the next hit looks it up again.
void VehiclePart::AddDamageDecal(const CVector& point, const CVector& normal, const CVector& tangent, int mesh,
                                 int decalId)
{
    const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
    if (decalId < 0 || !info || mesh < 0 || size_t(mesh) >= info->m_collisionMeshes.size())
        return;
    SgDecalsNode* node = nullptr;
    auto found = m_decalNodes.find(decalId);
    if (found != m_decalNodes.end())
        node = found->second;
    else
    {
        ServerHost* host = GetServerHost();
        ResourceServer* decals = host ? host->GetServers().decals : nullptr;
        const CStr name = DecalNameOf(decalId);
        const int item = decals && !name.empty() ? decals->GetItemByName(name.c_str(), true) : -1;
        if (item == -1)
            return;
        // The node draws the decal kind of its item, so the item is what it
        // is given.
        node = MakeDecalsNode(decalId, item, true);
    }
    PlaceDecal(node, point, normal, tangent, mesh);
}

// Moves decals between meshes of one prototype when a variant changes: previousOwner names the old
// mesh's geom and the rest of the target describes the new one. Each decal node gets the same
// request.
void VehiclePart::TransferDecals(int oldMesh, int newMesh)
{
    const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
    if (!info || !info->HasMeshData(newMesh) || oldMesh < 0 || size_t(oldMesh) >= info->m_collisionMeshes.size())
        return;
    DecalTarget target;
    FillDecalTarget(target, *info, newMesh);
    target.previousOwner = info->m_collisionMeshes[size_t(oldMesh)];
    for (auto& entry : m_decalNodes)
        entry.second->SetPropertyRaw(DECAL_PARAM_RETARGET, &target);
}

// ---- load points

void VehiclePart::UpdateHiddenLoadPoints()
{
    AnimatedModel* model = GetModel();
    if (!m_node || !model)
        return;
    SkinSelection* config = GetNodeConfig();
    m_hiddenLoadPoints.clear();
    const ModelVector<ModelMesh*> none;
    const ModelVector<ModelMesh*>& drawn = config ? config->meshes : none;
    for (size_t b = 0; b < model->m_bones.size(); ++b)
    {
        if (std::strncmp(model->m_bones[b].name, "LP_", 3) != 0)
            continue;
        for (uint32_t m = 0; m < model->m_meshCount; ++m)
        {
            const ModelMesh* mesh = &model->m_meshes[m];
            // One undrawn mesh on the bone is enough to hide the load point. A bone that carries
            // no mesh is not hidden here, and without a selection every mesh counts as undrawn.
            if (mesh->m_bone == int32_t(b) && std::find(drawn.begin(), drawn.end(), mesh) == drawn.end())
            {
                m_hiddenLoadPoints.insert(int(b));
                break;
            }
        }
    }
    // A second pass, because it needs the finished hidden set: LP_PROJECTOR stays usable only
    // while at least one bone with LP_LIGHT in its name is not hidden. A model without such a bone
    // hides its projector too.
    bool lightShown = false;
    int projector = -1;
    for (size_t b = 0; b < model->m_bones.size(); ++b)
    {
        const char* name = model->m_bones[b].name;
        if (std::strncmp(name, "LP_", 3) != 0)
            continue;
        if (std::strstr(name, "LP_LIGHT") && !m_hiddenLoadPoints.count(int(b)))
            lightShown = true;
        if (projector < 0 && std::strcmp(name, "LP_PROJECTOR") == 0)
            projector = int(b);
    }
    if (!lightShown && projector >= 0)
        m_hiddenLoadPoints.insert(projector);
    // The node is given the address of the part's own set, or null when nothing is hidden.
    m_node->SetPropertyRaw(ANODE_PROP_USER_OBJECT, m_hiddenLoadPoints.empty() ? nullptr : &m_hiddenLoadPoints);
    const int32_t replay = 0;
    m_node->SetPropertyRaw(ANODE_PROP_REPLAY, &replay);
}

