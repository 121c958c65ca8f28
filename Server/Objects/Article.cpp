/*
 * Keeps the stock of one traded prototype and works out a store's two prices from it. Stock,
 * bounds and coefficients come from XML, base price and dispersion from the prototype, and
 * Initialize brings the two together. An article known only by name needs ResolvePrototypeName
 * before its prices mean anything. Update then moves the stock, and GetPriceFactor turns the stock
 * into the scarcity factor used by the purchase price and by the sale price of an exported
 * article.
 */
#include "Server/Objects/Article.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/Ware.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

Article::Article() : m_regenerationPeriod(g_GlobalProperties.m_defaultRegenerationTime) {}

Article::Article(XmlDocument* doc, XmlNode* element) : Article()
{
    XmlGetAttributeString(m_prototypeName, element, "Prototype");
    LoadFromXML(doc, element);
}

Article::Article(int prototypeId) : Article()
{
    m_prototypeId = prototypeId;
    RefreshFromPrototype();
    Initialize();
}

void Article::LoadFromXML(XmlDocument*, XmlNode* element)
{
    ReadIntAttribute(m_prototypeId, element, "PrototypeId");
    ReadUIntAttribute(m_basePrice, element, "BasePrice");
    // The range test after this read is negated, so a NaN, which fails both comparisons, is
    // reported as well.
    ReadFloatAttribute(m_dispersion, element, "Dispersion");
    // The stores' data names the field m_Dispersion in this message.
    if (!(m_dispersion >= 0.0f && m_dispersion <= 100.0f))
        AssertFailed("m_Dispersion >= 0.0f && m_Dispersion <= 100.0f", __FILE__, __LINE__);
    ReadFloatAttribute(m_externalPriceCoefficient, element, "ExternalPriceCoefficient");
    ReadFloatAttribute(m_randomPriceCoefficient, element, "RandomPriceCoefficient");
    XmlGetAttributeBool(m_export, element, "Export");
    XmlGetAttributeBool(m_import, element, "Import");
    ReadUIntAttribute(m_amount, element, "Amount");
    ReadIntAttribute(m_maxCount, element, "MaxCount");
    ReadIntAttribute(m_minCount, element, "MinCount");
    ReadIntAttribute(m_amountDynamic, element, "AmountDynamic");
    ReadIntAttribute(m_priceDynamic, element, "PriceDynamic");
    ReadFloatAttribute(m_regenerationPeriod, element, "RegenerationPeriod");
    ReadFloatAttribute(m_afterLastRegeneration, element, "AfterLastRegeneration");
}

void Article::SaveToXML(XmlDocument*, XmlNode* element) const
{
    WriteIntAttribute(element, "PrototypeId", m_prototypeId);
    WriteStringAttribute(element, "BasePrice", CStrFromUInt(m_basePrice));
    WriteFloatAttribute(element, "Dispersion", m_dispersion);
    WriteFloatAttribute(element, "ExternalPriceCoefficient", m_externalPriceCoefficient);
    WriteFloatAttribute(element, "RandomPriceCoefficient", m_randomPriceCoefficient);
    WriteBoolAttribute(element, "Export", m_export);
    WriteBoolAttribute(element, "Import", m_import);
    WriteStringAttribute(element, "Amount", CStrFromUInt(m_amount));
    WriteIntAttribute(element, "MaxCount", m_maxCount);
    WriteIntAttribute(element, "MinCount", m_minCount);
    WriteIntAttribute(element, "AmountDynamic", m_amountDynamic);
    WriteIntAttribute(element, "PriceDynamic", m_priceDynamic);
    WriteFloatAttribute(element, "RegenerationPeriod", m_regenerationPeriod);
    WriteFloatAttribute(element, "AfterLastRegeneration", m_afterLastRegeneration);
}

void Article::ResolvePrototypeName()
{
    if (m_prototypeName.empty())
        KLOG(LOG_LEVEL_INFO, CStr("Empty ware prototype name"));
    else if (PrototypeInfo* info = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->FindPrototypeInfo(m_prototypeName)
                                                       : nullptr)
        m_prototypeId = info->m_prototypeId;
    else
    {
        KLOG(LOG_LEVEL_INFO, CStr("Unknown ware prototype name"));
        m_prototypeId = -1;
    }
    // Runs in all three cases: a saved article has no name, since SaveToXML leaves it out, and
    // keeps the id that LoadFromXML read.
    Initialize();
}

void Article::Initialize()
{
    RefreshFromPrototype();
    if (m_randomPriceCoefficient < 0.0f)
    {
        // A dispersion of 20 gives x = 0.2 and a draw between 0.8 and 1.2. Up to 100 the lower end
        // stays at 0 or above, so a drawn value is not mistaken for the negative mark of an
        // undrawn one.
        const float x = m_dispersion * 0.01f;
        m_randomPriceCoefficient = RandomFloat(1.0f - x, 1.0f + x);
    }
    if (m_export || m_import)
    {
        m_priceDynamic = 1;
        m_amountDynamic = 1;
    }
}

void Article::RefreshFromPrototype()
{
    PrototypeInfo* info = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(m_prototypeId) : nullptr;
    if (!info)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: invalid prototype id: '") + CStr(m_prototypeId));
        return;
    }
    // Replaces what LoadFromXML read, so the saved BasePrice and Dispersion last only when the
    // prototype is not found.
    m_basePrice = info->GetBasePrice();
    // Only a ware's prototype says how far its prices stray.
    const WarePrototypeInfo* ware = info->m_className == "Ware" ? dynamic_cast<WarePrototypeInfo*>(info) : nullptr;
    m_dispersion = ware ? ware->GetPriceDispersion() : 20.0f;
}

void Article::Update(float seconds)
{
    if (m_amountDynamic != 1)
        return;
    m_afterLastRegeneration += seconds;
    if (m_afterLastRegeneration <= m_regenerationPeriod)
        return;
    // As unsigned, a MinCount of -1 is 4294967295, which no amount exceeds. An article both
    // imported and exported falls and rises in the same step: 5 between bounds 2 and 8 goes to 4
    // and back to 5.
    if (m_import && m_amount > unsigned(m_minCount))
        --m_amount;
    if (m_export && m_amount < unsigned(m_maxCount))
        ++m_amount;
    // The surplus is dropped: with a period of 10, one call of 35 seconds makes a single step and
    // the other 25 are not carried over.
    m_afterLastRegeneration = 0.0f;
}

float Article::GetPriceFactor() const
{
    // Equal bounds would make the range below 0 and leave nothing to divide by.
    if (m_maxCount == m_minCount)
        return 1.0f;
    float c = 1.0f;
    if (m_priceDynamic == 1)
    {
        // Both differences in 32-bit words: a bound of -1 (none) wraps as
        // the store's arithmetic always did, without signed overflow.
        const unsigned stock = m_amount - unsigned(m_minCount);
        const int range = static_cast<int>(unsigned(m_maxCount) - unsigned(m_minCount));
        c = float(stock) / float(range);
    }
    // With bounds 10 and 30 and a stock of 15, c is 5 / 20 = 0.25 and the factor about 1.33. Stock
    // above MaxCount takes c past 1, and beyond 1.25 the result is held at 0.
    const float factor = 1.6666666f - c * 1.3333334f;
    return factor < 0.0f ? 0.0f : factor;
}

float Article::GetRawPrice() const
{
    return float(m_basePrice) * m_priceCoefficient * m_randomPriceCoefficient * m_externalPriceCoefficient;
}

int Article::GetSalePrice() const
{
    if (!m_export)
        return RoundPrice(GetRawPrice() * 1000.0f);
    // The factor is multiplied in first instead of onto GetRawPrice; regrouping could change the
    // last bit of the float and so a price on a rounding edge.
    return RoundPrice(GetPriceFactor() * float(m_basePrice) * m_priceCoefficient * m_randomPriceCoefficient *
                      m_externalPriceCoefficient);
}

int Article::GetPurchasePrice() const
{
    const float price = GetPriceFactor() * GetRawPrice();
    return RoundPrice(m_import ? price : price * 0.33333334f);
}

void SaveArticles(const Articles& articles, XmlDocument* doc, XmlNode* parent)
{
    if (!doc || !parent || parent->IsNull())
        return;
    for (const Article& article : articles)
    {
        ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Article"));
        // A failed append ends the save; the articles appended before it stay under the parent.
        if (!node || !parent->AppendChild(node.get()))
            return;
        article.SaveToXML(doc, node.get());
    }
}

void LoadArticles(Articles& articles, XmlDocument* doc, XmlNode* element)
{
    // Cleared before the checks, so a missing element leaves an empty list, not the old one.
    articles.clear();
    if (!doc || !element || element->IsNull())
        return;
    ForEachChildElement(doc, element, "Article", [&articles, doc](XmlNode* node) {
        articles.push_back(Article(doc, node));
    });
}
