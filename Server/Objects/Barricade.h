#pragma once
// Barricade: a prefab of road blocks, scrap piles or fences that exists
// only with a given probability. Each time a level starts from its level
// data every barricade draws a number and removes itself when the draw
// exceeds its probability, so the level looks a little different from game
// to game; one restored from a saved game is always kept. Everything else
// is the prefab's. Made only through the prototype.
#include "Server/Objects/Base/ObjPrefab.h"
#include "Server/components/Range.h"

class BarricadePrototypeInfo : public ObjPrefabPrototypeInfo
{
public:
    // The prefab's keys, then "Probability".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The prefab's part, the object list and the probability.
    bool CopyFrom(const PrototypeInfo& other) override;
    Obj* CreateObject() override;

    float m_probability = 1.0f;  // "Probability": chance, 0 to 1, that the barricade is there
};

class Barricade : public ObjPrefab
{
    DECLARE_RTCLASS(Barricade)
public:
    explicit Barricade(const BarricadePrototypeInfo* info);
    ~Barricade() override;

    Object* Clone() override;
    BarricadePrototypeInfo* GetPrototypeInfo() const override;

    // "Probability" (67), saved when it differs from 1.
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    // 67 goes through the range: clamped into [0, 1].
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    // 67: always 1, whatever the prototype says.
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    // The object's keys; then, unless a saved game is being restored, the
    // draw that may remove the barricade.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;

    float GetProbability() const { return m_probability.Value.value; }

private:
    Range m_probability;  // the prototype's "Probability", kept in [0, 1]
};
