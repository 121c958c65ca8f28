#pragma once
// Boss04StationPart: a part of a fourth-boss station that watches some
// mesh groups of its model, the critical ones. In the first frame in which
// every critical group's health is gone it marks its station destroyed.
// The prototype names the groups ("CriticalMeshGroups"); the model step
// turns the names into the model's group indices.
//
// A part without critical groups never destroys its station, and one whose
// owner is not a station logs that once and does nothing. Made only from
// its prototype.
#include "Server/Objects/PhysicBodies/VehiclePart.h"

#include <cstdint>

class Boss04StationPartPrototypeInfo : public VehiclePartPrototypeInfo
{
public:
    // Station parts collide as triangle meshes unless the file says
    // otherwise.
    Boss04StationPartPrototypeInfo() { m_trimeshAllowed = true; }
    ~Boss04StationPartPrototypeInfo() override;
    // The part's model step, then (once) the indices of the groups named
    // in "CriticalMeshGroups", in the model's group order, each group once;
    // a name no group has is logged.
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    List<int32_t> m_criticalMeshGroups;
};

class Boss04StationPart : public VehiclePart
{
    DECLARE_RTCLASS(Boss04StationPart)
public:
    struct MeshGroupInfo
    {
        int32_t meshGroup = -1;
        float health = 0.0f;
    };
    typedef std::vector<MeshGroupInfo, KernelAllocator<MeshGroupInfo>> MeshGroupInfos;

    explicit Boss04StationPart(const Boss04StationPartPrototypeInfo* info);
    ~Boss04StationPart() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    Boss04StationPartPrototypeInfo* GetPrototypeInfo() const override;
    // The part's update; then, for a frame of 0.001 s or more, the
    // destruction test of the critical groups.
    void Update(float frameTime, int updateMode) override;
    // The group records, and the copy the destruction test counts against.
    void PostLoadStep1() override;

    // One record {group, the part's health of it} per critical group.
    void UpdateMeshGroupInfos();

    const MeshGroupInfos& GetMeshGroupInfos() const { return m_meshGroupInfos; }
    const MeshGroupInfos& GetPrevMeshGroupInfos() const { return m_prevMeshGroupInfos; }

private:
    MeshGroupInfos m_meshGroupInfos;
    MeshGroupInfos m_prevMeshGroupInfos;
    bool m_ownerErrorLogged = false;
};
