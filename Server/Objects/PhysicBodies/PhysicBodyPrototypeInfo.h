#pragma once
// PhysicBodyPrototypeInfo: what the prototype files say about a body class:
// its model file, its total mass, whether the model's collision mesh may
// become a triangle mesh, and (after the model pass) the model's item and
// collision shapes, which every body of the prototype shares.
//
// A body prototype without a model file (other than a compound vehicle
// part, whose parts bring the models) and one whose mass is below 0.001 are
// data errors the game cannot go on from: logged and the critical error.
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/PhysicBodies/ModelGeomInfo.h"

#include <cstdint>

class PhysicBodyPrototypeInfo : public PrototypeInfo
{
public:
    // The base keys, then "ModelFile", "CollisionTrimeshAllowed" and "Mass".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The model file's item (looked up without regard to case) and its
    // collision shapes.
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override = 0;

    int32_t m_modelItem = -1;
    CStr m_modelFile;               // "ModelFile"
    float m_mass = 1.0f;            // "Mass"
    ModelGeomInfos m_geomInfos;     // built from the model
    bool m_trimeshAllowed = false;  // "CollisionTrimeshAllowed"
};
