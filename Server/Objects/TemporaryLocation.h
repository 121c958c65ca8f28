#pragma once
// TemporaryLocation: a location that exists for a limited time (a patch of
// engine oil, a smoke screen, a field of nails). It is made inactive,
// switches itself on once ActivateTime has passed, stays active for TTL
// seconds and then removes itself. The concrete kinds derive from it and
// give the location's enter and leave hooks their effect; this class is
// abstract (its destructor is pure, its prototype info makes nothing).
#include "Server/Objects/Location.h"

class SgNode;

class TemporaryLocationPrototypeInfo : public LocationPrototypeInfo
{
public:
    // The location's keys, then "TTL", "ActivateTime" and "Effect".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // Only the derived kinds make objects.
    Obj* CreateObject() override { return nullptr; }

    float m_ttl = 0.0f;           // "TTL": seconds active before it goes, 0 or more
    float m_activateTime = 0.0f;  // "ActivateTime": seconds from creation to activation
    CStr m_effect;                // "Effect": the scene effect shown at the place; empty: none
};

// m_tlState values.
enum TemporaryLocationState
{
    TL_WAITING = 0,
    TL_ACTIVE = 1,
};

class TemporaryLocation : public Location
{
    DECLARE_RTCLASS(TemporaryLocation)
public:
    // Inactive until it activates.
    explicit TemporaryLocation(const TemporaryLocationPrototypeInfo* info);
    ~TemporaryLocation() override = 0;

    Object* Clone() override;
    TemporaryLocationPrototypeInfo* GetPrototypeInfo() const override;
    // Activation after ActivateTime, removal TTL after activation; both
    // comparisons strict.
    void Update(float frameTime, int updateMode) override;
    // "TL" and "TLState" (a save without "TLState" waits again).
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // Restarts the time, switches the location on; true.
    virtual bool Activate();
    // A new node of the prototype's effect at the location's place, owned by
    // the caller; null for an empty effect or one that makes no node.
    SgNode* CreateEffect();
    // The prototype's effect at the location's place, handed to the scene
    // (which deletes it once it has finished); nothing for an empty effect.
    void ShowEffect();

    float GetTimeLived() const { return m_timeLived; }
    int GetState() const { return m_tlState; }

private:
    float m_timeLived = 0.0f;    // seconds since creation or activation
    int m_tlState = TL_WAITING;  // TemporaryLocationState
};
