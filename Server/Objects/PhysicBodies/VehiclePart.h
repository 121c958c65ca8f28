#pragma once
// VehiclePart: the body of one piece of equipment of a composite object (a
// cabin, chassis, basket or gun, a compound gun's pieces, a boss's parts):
// a price, a durability with armour per damage type, its name within the
// composite object, and a damage look kept per mesh group of its model:
// a health and a variant per group, decals where it was hit, and a burning
// effect on groups whose health is gone.
//
// Ownership: decals nodes and burning effects are children of the part's
// scene node and go with it; the part keeps pointers only. The shared hit
// ray lives until the program ends. Server update thread only.
//
// Sections: VehiclePart.cpp (life cycle, properties, prices),
// VehiclePart_damage.cpp (hits, repairs, decals, hidden load points),
// VehiclePart_state.cpp (run-time XML, passage to another map).
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"
#include "Server/components/Range.h"

#include <map>
#include <set>
#include <vector>

class CompoundVehiclePart;
class SgDecalsNode;
struct SkinSelection;

// A hit in world coordinates.
struct PartHitInfo
{
    CVector m_hitPoint{0, 0, 0};
    CVector m_hitDirection{0, 0, 0};  // any length
    CVector m_hitAxis{0, 0, 0};       // picks the side of the part that was hit
    float m_durabilityLoss = 0;       // taken from the hit group's health
    int m_decalId = -1;               // the dynamic scene's decal entry; negative: none
};

// Where a hit lands, in the part's model coordinates.
struct PartHitQuery
{
    AnimatedModel* m_model = nullptr;
    SkinSelection* m_config = nullptr;
    int m_mesh = -1;  // -1: nothing hit
    int m_group = -1;
    CVector m_point{0, 0, 0};
    CVector m_normal{0, 0, 0};
};

// A part's burning effects and decals while it passes to another map.
struct PassToAnotherMapData
{
    KERNEL_ALLOCATED

    struct JadedEffectState
    {
        CVector Position;
        CStr Name;
        int Group;
    };
    struct DecalSetState
    {
        std::vector<CVector, KernelAllocator<CVector>> Centers, Normals, Tangents;
        std::vector<int, KernelAllocator<int>> Meshes;
        int DecalId = -1;
        CStr Name;
    };
    std::vector<JadedEffectState, KernelAllocator<JadedEffectState>> JadedEffects;
    std::vector<DecalSetState, KernelAllocator<DecalSetState>> DecalSets;
};

class VehiclePart : public PhysicBody
{
    DECLARE_RTCLASS(VehiclePart)
public:
    struct GroupHealth
    {
        float MaxHealth = 0;
        float Health = 0;
        SgNode* JadedEffect = nullptr;  // a child of the part's node
    };
    typedef std::vector<GroupHealth, KernelAllocator<GroupHealth>> GroupList;
    typedef std::map<int, SgDecalsNode*, std::less<int>, KernelAllocator<std::pair<const int, SgDecalsNode*>>>
        DecalNodeMap;
    typedef std::set<int, std::less<int>, KernelAllocator<int>> LoadPointSet;

    explicit VehiclePart(const VehiclePartPrototypeInfo* info);
    ~VehiclePart() override;
    VehiclePart(const VehiclePart&) = delete;
    VehiclePart& operator=(const VehiclePart&) = delete;

    // ---- the operations a part adds
    // True vetoes a modifier's change of the durability value (which it
    // may rewrite); a part never vetoes.
    virtual bool FilterDurabilityModifier(const Modifier* modifier, float* value);
    // Every change of the durability value, with the old one: a rise
    // repairs the look (every group healed by the rise, variants back,
    // decals and burning effects gone).
    virtual void UpdateEffects(float oldValue);

    // ---- Obj and PhysicBody
    Object* Clone() override;
    VehiclePartPrototypeInfo* GetPrototypeInfo() const override;
    void SetPassed() override;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    // An ended splash is handed to the scene to finish.
    void Update(float frameTime, int updateMode) override;
    // Obj's names first; "price" (the prototype's price the reference) and
    // "dur" (the maximum the reference) through their guards and listeners.
    bool ApplyModifier(const Modifier& modifier) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // RoundPrice of the source's coefficient x durability ratio x price.
    int GetSchwarzFor(const Obj* coefficientSource) override;
    void PostLoadStep2() override;
    // The durability value to its maximum, through guard and listener.
    void OnAffixesApplied() override;
    // The body's dump, then "PartName" and "Size".
    void DumpToXml(XmlDocument* doc, XmlNode* element) override;

    // ---- values and prices
    Range& GetDurability() { return m_durability; }
    FloatProperty& GetPriceProperty() { return m_price; }
    float GetPrice() const { return m_price.value; }
    int GetRepairPrice() const;
    float GetFullRepairPrice() const;
    // 0 for a type outside 0..3.
    float GetDurCoeffForDamageType(int type) const;
    float GetGroupHealth(int group) const;
    const GroupList& GetGroups() const { return m_groups; }
    // The first geom's box sides; without one logged and (0, 0, 0).
    CVector GetSize() const;
    const CStr& GetPartName() const { return m_partName; }
    void SetPartName(const CStr& name) { m_partName = name; }
    const CStr& GetBlowEffect() const { return m_blowEffect; }
    CompoundVehiclePart* GetCompoundPart() const { return m_compoundPart; }
    void SetCompoundPart(CompoundVehiclePart* part) { m_compoundPart = part; }
    const CVector& GetLastHitPoint() const { return m_lastHitPoint; }
    // The water collision keeps the splash going each frame it touches.
    void SetInWater() { m_inWater = true; }
    SgNode* GetSplashNode() const { return m_splashNode; }
    void SetSplashNode(SgNode* node) { m_splashNode = node; }

    // ---- damage (VehiclePart_damage.cpp)
    // Locates the hit, places its decal, takes the hit group's health,
    // switches its variant and sets it burning once the health is gone.
    void TakeDamage(const PartHitInfo& hit);
    void FindHitLocation(const PartHitInfo& hit, PartHitQuery& query);
    void AddDamageDecal(const CVector& point, const CVector& normal, const CVector& tangent, int mesh, int decalId);
    void TransferDecals(int oldMesh, int newMesh);
    void UpdateHiddenLoadPoints();
    const DecalNodeMap& GetDecalNodes() const { return m_decalNodes; }
    const LoadPointSet& GetHiddenLoadPoints() const { return m_hiddenLoadPoints; }

    // ---- state (VehiclePart_state.cpp)
    void SaveDecals(XmlDocument* doc, XmlNode* element);
    void LoadDecals(XmlDocument* doc, XmlNode* element);
    const PassToAnotherMapData* GetPassData() const { return m_passToAnotherMapData; }

    static void RegisterPropertyNames();
    static PropertyTable s_properties;

protected:
    // The node's skin selection; null (asserted "cfg" when asked to) without.
    SkinSelection* GetNodeConfig() const;
    // Stores the variants' skin number and drawn meshes, then the hidden
    // load points.
    void ApplyVariants(AnimatedModel& model, SkinSelection& config);
    // A new decals node of the decals server's item under the decal id, a
    // child of the part's node; null without node or item.
    SgDecalsNode* MakeDecalsNode(int decalId, int item, bool attach);
    void PlaceDecal(SgDecalsNode* node, const CVector& center, const CVector& normal, const CVector& tangent, int mesh);
    // The named effect as the group's burning effect, at the point; false
    // when the name gives no node.
    bool AttachJadedEffect(int group, const CStr& name, const CVector& position, bool attach);
    void AttachToNode(SgNode* child);
    void DeleteJadedEffects();
    void DeleteDecalNodes();
    void RebuildPassedEffects();
    // The burning effects and decals nodes out of the part's node, kept.
    void DetachOwnNodes();
    // Those that hang on no node yet go with the part.
    void DeleteLooseNodes();

    SgNode* m_splashNode = nullptr;
    bool m_inWater = false;
    DecalNodeMap m_decalNodes;
    FloatProperty m_price;
    Range m_durability;
    // The durability's owner callables, lent to its slots: every part made
    // would otherwise make two in kernel memory.
    MemberFunction<VehiclePart, void, float> m_durabilityHeard{this, &VehiclePart::UpdateEffects};
    MemberFunction<VehiclePart, bool, const Modifier*, float*> m_durabilityGuard{
        this, &VehiclePart::FilterDurabilityModifier};
    CStr m_partName;
    float m_durCoeffsForDamageTypes[4] = {0, 0, 0, 0};
    CStr m_blowEffect;
    LoadPointSet m_hiddenLoadPoints;
    GroupList m_groups;
    CVector m_lastHitPoint{0, 0, 0};
    PassToAnotherMapData* m_passToAnotherMapData = nullptr;  // owned
    CompoundVehiclePart* m_compoundPart = nullptr;
};
