#pragma once
// Ware: trade goods, the cargo that lies in a vehicle's or a store's
// repository: a plain game object with a durability and a stack size. Its
// prototype carries the base price and the price dispersion from which the
// stores price their articles.
//
// Wares are made only through their prototype (the class record's create
// function and Clone refuse with an assertion and answer null). Negative
// counts and prices in the prototype file are ignored (the value stays); a
// dispersion outside 0 .. 100 raises its assertion and is kept.

#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/components/Range.h"

class WarePrototypeInfo : public PrototypeInfo
{
public:
    // The base keys first (false when they fail), then "MaxItems",
    // "BasePrice", "Durability", "PriceDispersion" and "ModelFile".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // A new Ware of this prototype.
    Obj* CreateObject() override;
    unsigned GetBasePrice() const override { return unsigned(m_basePrice); }
    float GetPriceDispersion() const { return m_priceDispersion; }

    int m_maxItems = 1;              // "MaxItems": how many lie in one stack, 0 or more
    float m_durability = 1.0f;       // "Durability": the maximum and start of a ware's durability
    int m_basePrice = 0;             // "BasePrice": worth of a whole ware, 0 or more
    float m_priceDispersion = 0.0f;  // "PriceDispersion": percent, 0 to 100, how far stores stray
    CStr m_modelFile;                // "ModelFile"
};

class Ware : public Obj
{
    DECLARE_RTCLASS(Ware)
public:
    // MaxItems and the durability (Durability, 0 .. Durability) from the
    // prototype.
    explicit Ware(const WarePrototypeInfo* info);

    Object* Clone() override;
    // The prototype's info; null when the id names none (or no ware's).
    WarePrototypeInfo* GetPrototypeInfo() const override;

    // The class level: "Durability" (19), saved when it differs from the
    // prototype's.
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    // 19 sets the durability value through its guard and bounds; other ids
    // go to Obj.
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    // 19: the prototype's Durability.
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    // Obj's properties first; then "dur" on the durability value, with the
    // maximum as the reference.
    bool ApplyModifier(const Modifier& modifier) override;
    // A ware holds nothing.
    bool CanHaveChild(const rtClass* childClass) const override;
    // RoundPrice of the source's coefficient x the durability ratio x the
    // base price: a worn ware is worth its share, a broken one 1.
    int GetSchwarzFor(const Obj* coefficientSource) override;

    int GetMaxItems() const { return m_maxItems; }
    Range& GetDurability() { return m_durability; }

private:
    int m_maxItems;      // how many lie in one stack
    Range m_durability;  // current, 0, the prototype's Durability
};
