#pragma once
// VehiclePartPrototypeInfo: what the prototype files say about a piece of
// equipment (price, durability, armour per damage type, load points, the
// effect of being blown off) and, built once per prototype from its model,
// the collision data of every mesh: the hit search and the decals of all
// parts of the prototype share it.
//
// Ownership: the info owns each mesh's triangle-mesh geom, its bounding box
// geom and its 32-bit index copy; the vertex arrays stay the model's.
#include "Server/Objects/PhysicBodies/PhysicBodyPrototypeInfo.h"
#include "core/KernelAlloc.h"

#include <cstdint>
#include <set>
#include <vector>

class AnimatedModel;
class Geom;

class VehiclePartPrototypeInfo : public PhysicBodyPrototypeInfo
{
public:
    typedef std::set<CStr, std::less<CStr>, KernelAllocator<CStr>> NameSet;
    // A mesh's bounding box as the hit search's slab test reads it: the
    // faces of its box geom, each centre -/+ half the side, read from the
    // geom once. A mesh without a box has none (the search skips it).
    struct MeshSlabs
    {
        float lo[3] = {0, 0, 0};
        float hi[3] = {0, 0, 0};
        bool valid = false;
    };
    template <class T>
    using List = std::vector<T, KernelAllocator<T>>;

    VehiclePartPrototypeInfo() = default;
    ~VehiclePartPrototypeInfo() override;
    VehiclePartPrototypeInfo(const VehiclePartPrototypeInfo&) = delete;
    VehiclePartPrototypeInfo& operator=(const VehiclePartPrototypeInfo&) = delete;

    // The body's keys, then the part's; an armour value outside
    // [-25.1, 25] is a data error: logged, critical error, false.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The body's records, "Size" over the first one, the per-mesh data
    // (once) and the group health ("GroupsHealth" by group name over an even
    // share of Durability).
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;
    unsigned GetBasePrice() const override { return m_price; }

    // The model of the prototype's model item; null without one.
    AnimatedModel* GetModel() const;
    // The index of the mesh whose triangle-mesh geom this is; -1 for none.
    int FindCollisionMesh(const Geom* mesh) const;
    // Whether every per-mesh list holds an entry for the index.
    bool HasMeshData(int mesh) const;

    float m_durCoeffsForDamageTypes[4] = {0, 0, 0, 0};  // "DurCoeffsForDamageTypes"
    float m_durability = 0;                             // "Durability"
    NameSet m_loadPoints;                               // "LoadPoints"
    CStr m_blowEffect = CStr("ET_PS_HARD_BLOW");        // "BlowEffect"
    uint32_t m_price = 0;                               // "Price"
    bool m_canBeUsedInAutogenerating = true;            // "CanBeUsedInAutogenerating"
    float m_repairCoef = 1.0f;                          // "RepairCoef"

    // One entry per model mesh, in the model's mesh order.
    List<Geom*> m_collisionMeshes;   // owned
    List<Geom*> m_boundsForMeshes;   // owned
    // The same boxes flat: the search tests every drawn mesh's box on each
    // shot, and reading them through the physics library cost as much as
    // the one triangle query that follows.
    List<MeshSlabs> m_meshSlabs;
    List<const uint8_t*> m_verts;    // the model's
    List<uint32_t*> m_inds;          // owned, three per triangle
    List<int32_t> m_numsTris;
    List<int32_t> m_vertsStride;     // bytes
    // One per mesh group of the model.
    List<float> m_groupsHealth;

private:
    void BuildMeshData(const AnimatedModel& model);
    void ReadGroupsHealth(const AnimatedModel& model, XmlDocument* doc, XmlNode* element);
    void FreeMeshData();
};
