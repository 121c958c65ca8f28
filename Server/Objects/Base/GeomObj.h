#pragma once
// GeomObj: the lightest physical object: one box geom on its body and a
// mass its creator sets, no model. Composite and jointed objects make it as
// a member and recreate it themselves, so it saves and loads nothing.
#include "Server/Objects/Base/PhysicObj.h"

class GeomBox;

class GeomObjPrototypeInfo : public PhysicObjPrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class GeomObj : public PhysicObj
{
    DECLARE_RTCLASS(GeomObj)
public:
    explicit GeomObj(const GeomObjPrototypeInfo* info);
    ~GeomObj() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;

    GeomObjPrototypeInfo* GetPrototypeInfo() const override;
    bool LoadFromXML(XmlDocument*, XmlNode*) override { return true; }
    bool LoadRuntimeFromXML(XmlDocument*, XmlNode*) override { return true; }
    bool SaveToXML(XmlDocument*, XmlNode*) override { return true; }
    bool SaveRuntimeToXML(XmlDocument*, XmlNode*) override { return true; }
    // The box through the landscape's debug drawing while it is enabled.
    void SyncNode() override;

    void DisableCollision(bool alsoMark) override;
    void EnableCollision(bool alsoMark) override;
    void LinkToCells() override;
    void UnlinkFromCells() override;
    void RefreshCellLinks() override;
    // The box's stored rectangle; empty without a box.
    GeomCellRect GetCellRect() override;
    void SetSpace(dSpaceID space) override;

    // A new box of the size (no side below 0.1) and its mass: a box mass of
    // the sides times factor with boxInertia, else a sphere mass of radius
    // factor times the longest side.
    void SetBox(const CVector& size, float mass, float factor, bool boxInertia);
    // The box into the object's space and onto the body, the mass centred
    // on the body (its centre becomes the mass-centre offset).
    virtual void SetupGeom();

    GeomBox* GetBoxGeom() const { return m_boxGeom; }
    const dMass& GetBoxMass() const { return m_mass; }

protected:
    GeomBox* m_boxGeom = nullptr;  // owned
    dMass m_mass;
};
