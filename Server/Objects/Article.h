#pragma once
// Article: what a store (a town's store, a workshop) keeps for one prototype
// it trades: the stock, the bounds the stock moves between, how the stock
// regenerates over time and the coefficients of the store's two prices. A
// value type, copied into its owner's containers and saved inside the
// owner's XML as "Article" elements.
//
// Amount, MinCount and MaxCount compare as unsigned 32-bit numbers, so the
// default -1 of the bounds stands for no bound. A prototype id that names
// no prototype is logged at level 24 and the prices keep their fields; an
// empty or unknown prototype name is logged at level 18; a dispersion
// outside 0 .. 100 raises its assertion and is kept.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class XmlDocument;
class XmlNode;

class Article
{
public:
    Article();
    // The prototype name from "Prototype", then LoadFromXML; the caller
    // resolves the name once the prototypes are loaded.
    Article(XmlDocument* doc, XmlNode* element);
    // Prices from the prototype and a fresh random coefficient.
    explicit Article(int prototypeId);

    // Reads the keys that are present; the others keep their values.
    void LoadFromXML(XmlDocument* doc, XmlNode* element);
    // Writes the fourteen saved keys (not the prototype name, not the price
    // coefficient).
    void SaveToXML(XmlDocument* doc, XmlNode* element) const;

    // The prototype name to its id (-1 for an unknown name, unchanged for
    // an empty one), then Initialize.
    void ResolvePrototypeName();
    // RefreshFromPrototype; draws the random coefficient unless one is held
    // (a saved one survives loading); an export or import article gets its
    // dynamics switched on.
    void Initialize();
    // BasePrice and Dispersion from the prototype (Dispersion 20 unless the
    // prototype is of class "Ware").
    void RefreshFromPrototype();
    // Stock regeneration: at most one step per call, when the time since
    // the last step passes the period.
    void Update(float seconds);

    unsigned GetAmount() const { return m_amount; }
    // No bound checks: the store moves what it trades.
    void IncreaseAmount(unsigned count) { m_amount += count; }
    void DecreaseAmount(unsigned count) { m_amount -= count; }
    int GetPrototypeId() const { return m_prototypeId; }
    bool IsExport() const { return m_export; }
    bool IsImport() const { return m_import; }
    float GetPriceCoefficient() const { return m_priceCoefficient; }
    void SetPriceCoefficient(float coefficient) { m_priceCoefficient = coefficient; }

    // How scarce the stock is: 5/3 at MinCount, 1/3 at MaxCount, linear in
    // between and never below 0; 1/3 without price dynamics; 1 when the
    // bounds are equal.
    float GetPriceFactor() const;
    // What the store asks for one item; a price no one pays unless the
    // store exports it.
    int GetSalePrice() const;
    // What the store pays for one item; a third unless it imports it.
    int GetPurchasePrice() const;

    int m_prototypeId = -1;                  // "PrototypeId"
    CStr m_prototypeName;                    // read from "Prototype", not written
    unsigned m_basePrice = 0;                // "BasePrice", from the prototype
    float m_dispersion = 0.0f;               // "Dispersion": percent, 0 to 100
    float m_externalPriceCoefficient = 1.0f; // "ExternalPriceCoefficient"
    float m_randomPriceCoefficient = -1.0f;  // "RandomPriceCoefficient": below 0 while not drawn
    float m_priceCoefficient = 1.0f;         // the store's own, not saved
    bool m_export = false;                   // "Export": the store produces and sells it
    bool m_import = false;                   // "Import": the store consumes and buys it
    unsigned m_amount = 0;                   // "Amount": the stock
    int m_maxCount = -1;                     // "MaxCount": -1 no ceiling
    int m_minCount = -1;                     // "MinCount": -1 never falls (see above)
    int m_amountDynamic = 0;                 // "AmountDynamic": 1 the stock regenerates
    int m_priceDynamic = 0;                  // "PriceDynamic": 1 the price follows the stock
    float m_regenerationPeriod;              // "RegenerationPeriod": seconds, the global default
    float m_afterLastRegeneration = 0.0f;    // "AfterLastRegeneration": seconds

private:
    float GetRawPrice() const;
};

typedef std::vector<Article, KernelAllocator<Article>> Articles;

// One new "Article" element under the parent per article, in order.
void SaveArticles(const Articles& articles, XmlDocument* doc, XmlNode* parent);
// Empties the list, then one article per "Article" child, in order.
void LoadArticles(Articles& articles, XmlDocument* doc, XmlNode* element);
