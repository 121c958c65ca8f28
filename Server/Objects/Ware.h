#pragma once
// WarePrototypeInfo: the prototype of trade goods, the cargo that lies in a
// vehicle's or a store's repository. It carries the base price and the price
// dispersion from which the stores price their articles.
//
// Negative counts and prices in the file are ignored (the value stays); a
// dispersion outside 0 .. 100 raises its assertion and is kept.

#include "Server/Objects/Base/PrototypeInfo.h"

class WarePrototypeInfo : public PrototypeInfo
{
public:
    // The base keys first (false when they fail), then "MaxItems",
    // "BasePrice", "Durability", "PriceDispersion" and "ModelFile".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    unsigned GetBasePrice() const override { return unsigned(m_basePrice); }
    float GetPriceDispersion() const { return m_priceDispersion; }

    int m_maxItems = 1;              // "MaxItems": how many lie in one stack, 0 or more
    float m_durability = 1.0f;       // "Durability": the maximum and start of a ware's durability
    int m_basePrice = 0;             // "BasePrice": worth of a whole ware, 0 or more
    float m_priceDispersion = 0.0f;  // "PriceDispersion": percent, 0 to 100, how far stores stray
    CStr m_modelFile;                // "ModelFile"
};
