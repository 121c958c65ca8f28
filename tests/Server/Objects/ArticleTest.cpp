/*
 * Checks a store article: its prices, the slow change of its stock, its link to a ware prototype
 * and its storage as XML. The price is a product of the base price and several coefficients, then
 * scaled by how full the stock is and by whether the store exports or imports the ware. Update
 * moves the stock by steps within its bounds. One coefficient is random, so tests that draw it fix
 * the seed or compare within a tolerance. Tests that need prototypes create a WarePrototypes
 * object first and look up ids by name.
 */
#include "WareTestSupport.h"

#include "Server/Objects/Article.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "core/Kernel.h"
#include "core/Random.h"
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A store's article that no prototype stands behind: fields set by hand.
Article Stock(unsigned amount, int minCount, int maxCount, int priceDynamic)
{
    // The random coefficient is fixed at 1 and the base price at 100, so that expected prices read
    // as percentages of the raw price.
    Article article;
    article.m_basePrice = 100;
    article.m_randomPriceCoefficient = 1.0f;
    article.m_amount = amount;
    article.m_minCount = minCount;
    article.m_maxCount = maxCount;
    article.m_priceDynamic = priceDynamic;
    return article;
}

struct Element
{
    Element() : doc(g_Kernel->NewXmlDocument()), node(doc->CreateNode(XML_NODE_ELEMENT, "Article")) {}
    // Must stay declared before node: members are initialised in this order, and the node is
    // created from the document.
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> node;
};

// Joins the attributes in one fixed order and leaves out those the element lacks, so a single
// string comparison shows both wrong values and missing keys.
std::string Attributes(XmlNode* node)
{
    std::string text;
    for (const char* name :
         {"PrototypeId", "BasePrice", "Dispersion", "ExternalPriceCoefficient", "RandomPriceCoefficient", "Export",
          "Import", "Amount", "MaxCount", "MinCount", "AmountDynamic", "PriceDynamic", "RegenerationPeriod",
          "AfterLastRegeneration", "Prototype"})
        if (const char* value = node->GetAttribute(name))
            text += std::string(name) + "=" + value + " ";
    return text;
}

TEST(Article, StartsAtItsDefaultsWithTheGlobalRegenerationPeriod)
{
    const float saved = g_GlobalProperties.m_defaultRegenerationTime;
    g_GlobalProperties.m_defaultRegenerationTime = 42.0f;
    Article article;
    // Put back before any check, so that a failing expectation cannot leave 42 behind for other
    // tests.
    g_GlobalProperties.m_defaultRegenerationTime = saved;
    EXPECT_EQ(42.0f, article.m_regenerationPeriod);
    EXPECT_EQ(-1, article.GetPrototypeId());
    EXPECT_EQ(-1.0f, article.m_randomPriceCoefficient);
    EXPECT_EQ(1.0f, article.GetPriceCoefficient());
    EXPECT_EQ(-1, article.m_minCount);
    EXPECT_EQ(-1, article.m_maxCount);
    EXPECT_FALSE(article.IsExport() || article.IsImport());
}

// The factor is 5/3 - 4/3 x (stock - min) / (max - min), so an empty stock costs 5/3 of the price
// and a full one 1/3. For 13 in 0..10 this gives 1.667 - 1.733, below zero, and the factor stops
// at 0. Equal bounds give 1, which also avoids a division by zero.
TEST(Article, PriceFactorFollowsTheStockBetweenItsBounds)
{
    struct Row
    {
        unsigned amount;
        int minCount, maxCount, priceDynamic;
        float factor;
    } rows[] = {
        {0, 0, 10, 1, 5.0f / 3.0f}, {5, 0, 10, 1, 0.9999999f}, {10, 0, 10, 1, 1.0f / 3.0f},
        {13, 0, 10, 1, 0.0f},       {0, 0, 10, 0, 0.3333332f}, {7, 3, 3, 1, 1.0f},
        // No bounds (both -1) are equal bounds.
        {7, -1, -1, 1, 1.0f},
        // Without a floor the unsigned stock over the range: 6 / 11.
        {5, -1, 10, 1, 1.6666666f - (6.0f / 11.0f) * 1.3333334f},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(row.factor, Stock(row.amount, row.minCount, row.maxCount, row.priceDynamic).GetPriceFactor())
            << row.amount << " in " << row.minCount << ".." << row.maxCount;
    // A range beyond the int span (from -1 up to the top) gives no overflow.
    EXPECT_GE(Stock(5, INT32_MIN, INT32_MAX, 1).GetPriceFactor(), 0.0f);
}

// With a raw price of 100, an article that is not exported sells for 100000, and one that is not
// imported is bought for 33. The stock factor reaches a price only through the matching flag. The
// product 99.99999 must come out as 100, so prices are rounded and not cut off.
TEST(Article, SaleAndPurchaseDependOnExportAndImport)
{
    struct Row
    {
        bool exported, imported;
        int sale, purchase;
    } rows[] = {
        // Stock 5 of 0..10: factor 0.9999999 of a raw price of 100.
        {true, false, 100, 33},
        {false, true, 100000, 100},
        {false, false, 100000, 33},
        {true, true, 100, 100},
    };
    for (const Row& row : rows)
    {
        Article article = Stock(5, 0, 10, 1);
        article.m_export = row.exported;
        article.m_import = row.imported;
        EXPECT_EQ(row.sale, article.GetSalePrice()) << row.exported << row.imported;
        EXPECT_EQ(row.purchase, article.GetPurchasePrice()) << row.exported << row.imported;
    }

    // Every coefficient multiplies the raw price: 100 x 2 x 0.9 x 1.5 = 270,
    // at an empty stock 5/3 of it.
    Article scaled = Stock(0, 0, 10, 1);
    // Both flags are needed for the sale and purchase prices to use the stock factor and come out
    // equal.
    scaled.m_export = scaled.m_import = true;
    scaled.SetPriceCoefficient(2.0f);
    scaled.m_randomPriceCoefficient = 0.9f;
    scaled.m_externalPriceCoefficient = 1.5f;
    EXPECT_EQ(450, scaled.GetSalePrice());
    EXPECT_EQ(450, scaled.GetPurchasePrice());

    // A price below 1 is 1; an empty stock past the ceiling sells for 1.
    Article cheap = Stock(0, 3, 3, 0);
    cheap.m_basePrice = 1;
    cheap.m_externalPriceCoefficient = 0.4f;
    cheap.m_export = true;
    EXPECT_EQ(1, cheap.GetSalePrice());
    EXPECT_EQ(1, cheap.GetPurchasePrice());
    // The factor here is 0, so the product is 0 and only the lower limit of 1 keeps the article
    // from being free.
    Article overstocked = Stock(13, 0, 10, 1);
    overstocked.m_export = true;
    EXPECT_EQ(1, overstocked.GetSalePrice());
}

// Export raises the stock by the dynamic amount up to the maximum, and import lowers it down to
// the minimum. A maximum of -1 means no ceiling, but with a minimum of -1 an import does not
// shrink at all. With both flags set the stock stays as it is.
TEST(Article, StockRegeneratesOneStepPerPeriodWithinItsBounds)
{
    struct Row
    {
        const char* what;
        bool exported, imported;
        unsigned amount;
        int minCount, maxCount, amountDynamic;
        // The first value is the stock after one step, the second after five: an export without a
        // ceiling goes from 10 to 11 to 15, while an import from 3 goes to 2 and stops at its
        // floor of 1.
        unsigned afterTwoMinutes, afterTenMinutes;
    } rows[] = {
        {"export at its ceiling", true, false, 10, -1, 10, 1, 10, 10},
        {"export without a ceiling", true, false, 10, -1, -1, 1, 11, 15},
        {"import without a floor", false, true, 3, -1, 10, 1, 3, 3},
        {"import down to its floor", false, true, 3, 1, 10, 1, 2, 1},
        {"no dynamics", true, true, 3, 0, 10, 0, 3, 3},
        {"export and import", true, true, 3, 0, 10, 1, 3, 3},
    };
    for (const Row& row : rows)
    {
        Article article;
        article.m_export = row.exported;
        article.m_import = row.imported;
        article.m_amount = row.amount;
        article.m_minCount = row.minCount;
        article.m_maxCount = row.maxCount;
        article.m_amountDynamic = row.amountDynamic;
        article.m_regenerationPeriod = 100.0f;
        // 60 s is short of the 100 s period, so only the timer moves.
        article.Update(60.0f);
        EXPECT_EQ(row.amount, article.GetAmount()) << row.what;
        article.Update(60.0f);  // 120 s: past the period, one step at most
        EXPECT_EQ(row.afterTwoMinutes, article.GetAmount()) << row.what;
        EXPECT_EQ(0.0f, article.m_afterLastRegeneration) << row.what;
        for (int i = 0; i < 4; ++i)
            article.Update(1000.0f);  // the rest of a long step is dropped
        EXPECT_EQ(row.afterTenMinutes, article.GetAmount()) << row.what;
    }
    // The timer has to exceed the period, not just reach it. At exactly 100 s no step is made and
    // the timer keeps its value for the next update.
    Article exact;
    exact.m_export = true;
    exact.m_amountDynamic = 1;
    exact.m_regenerationPeriod = 100.0f;
    exact.Update(100.0f);  // strictly past the period
    EXPECT_EQ(0u, exact.GetAmount());
    EXPECT_EQ(100.0f, exact.m_afterLastRegeneration);
}

// A dispersion of 20 means a coefficient within 20 percent of 1, from 0.8 to 1.2. The many draws
// must also come close to both ends, which a draw over too narrow a span would fail.
TEST(Article, ADrawnCoefficientStaysInsideTheDispersion)
{
    test::WarePrototypes prototypes;
    EngineSrand(11);
    float low = 2, high = 0;
    for (int i = 0; i < 2000; ++i)
    {
        Article article(prototypes.Id("gun"));  // no ware: dispersion 20
        EXPECT_EQ(20.0f, article.m_dispersion);
        low = std::min(low, article.m_randomPriceCoefficient);
        high = std::max(high, article.m_randomPriceCoefficient);
    }
    EXPECT_GE(low, 0.8f);
    EXPECT_LE(high, 1.2f);
    EXPECT_LT(low, 0.81f);
    EXPECT_GT(high, 1.19f);

    // With dispersion 0 the span shrinks to a point, so the coefficient is exactly 1 whatever the
    // generator gives.
    Article calm(prototypes.Id("calmWare"));
    EXPECT_EQ(1.0f, calm.m_randomPriceCoefficient);
    EXPECT_EQ(50u, calm.m_basePrice);
    EXPECT_EQ(0.0f, calm.m_dispersion);
}

// Loading must bring back the saved coefficient, and Initialize must then leave it alone; a new
// draw would change a store's prices each time a saved game is loaded.
TEST(Article, TheKeysRoundTripAndADrawnCoefficientSurvivesLoading)
{
    test::WarePrototypes prototypes;
    EngineSrand(5);
    Article article(prototypes.Id("potatoes"));
    article.m_export = true;
    article.m_amount = 7;
    article.m_minCount = 2;
    article.m_maxCount = 12;
    article.m_externalPriceCoefficient = 1.25f;
    article.m_afterLastRegeneration = 33.5f;
    article.Initialize();
    ASSERT_GE(article.m_randomPriceCoefficient, 0.9f);
    ASSERT_LE(article.m_randomPriceCoefficient, 1.1f);

    Element first;
    article.SaveToXML(first.doc.get(), first.node.get());
    // The drawn coefficient is taken from the element itself, because its digits depend on the
    // generator; the other values are spelled out. The Prototype name is read but not written, so
    // it does not appear here.
    EXPECT_EQ(std::string("PrototypeId=0 BasePrice=100 Dispersion=10.000 ExternalPriceCoefficient=1.250 "
                          "RandomPriceCoefficient=") +
                  first.node->GetAttribute("RandomPriceCoefficient") +
                  " Export=1 Import=0 Amount=7 MaxCount=12 MinCount=2 AmountDynamic=1 PriceDynamic=1 "
                  "RegenerationPeriod=100.000 AfterLastRegeneration=33.500 ",
              Attributes(first.node.get()));

    Article loaded(first.doc.get(), first.node.get());
    EngineSrand(99);  // a new draw would differ
    loaded.Initialize();
    // Saving keeps three decimals, so the loaded value may be off by up to half of the last one.
    EXPECT_NEAR(article.m_randomPriceCoefficient, loaded.m_randomPriceCoefficient, 0.0005f);
    Element second;
    loaded.SaveToXML(second.doc.get(), second.node.get());
    // Values already rounded to three decimals save as the same text, so a second round must not
    // drift.
    EXPECT_EQ(Attributes(first.node.get()), Attributes(second.node.get()));
    EXPECT_EQ(article.GetAmount(), loaded.GetAmount());
    EXPECT_TRUE(loaded.IsExport());
}

// Negative numbers for the unsigned price and amount are ignored, and absent keys leave their
// fields alone, so 100, 9 and 10 remain from Stock. A dispersion of 150 raises the assert but is
// still stored.
TEST(Article, LoadingKeepsWhatTheElementDoesNotGiveAndWarnsOfABadDispersion)
{
    Element e;
    e.node->SetAttribute("BasePrice", "-4");
    e.node->SetAttribute("Amount", "-1");
    e.node->SetAttribute("Dispersion", "150");
    e.node->SetAttribute("Import", "yes");
    // Has to exist before LoadFromXML runs, since the assert is raised during loading.
    test::AssertRecorder asserts;
    Article article = Stock(9, 0, 10, 1);
    article.LoadFromXML(e.doc.get(), e.node.get());
    EXPECT_EQ(100u, article.m_basePrice);
    EXPECT_EQ(9u, article.GetAmount());
    EXPECT_EQ(150.0f, article.m_dispersion);
    EXPECT_TRUE(article.IsImport());
    EXPECT_EQ(10, article.m_maxCount);
    EXPECT_TRUE(asserts.Saw("m_Dispersion >= 0.0f && m_Dispersion <= 100.0f"));
}

// A name that is found replaces the id, and an empty one keeps the loaded id but is logged. An
// unknown name sets the id to -1 even though the loaded one was valid. Names are matched by case,
// so "Potatoes" does not find "potatoes".
TEST(Article, ResolvingTheNameFindsThePrototypeOrSaysWhy)
{
    test::WarePrototypes prototypes;
    struct Row
    {
        const char* name;
        int loadedId;
        int id;
        const char* line;
    } rows[] = {
        {"potatoes", -1, 0, nullptr},
        {"", 1, 1, "Empty ware prototype name"},
        {"Potatoes", 1, -1, "Unknown ware prototype name"},
    };
    for (const Row& row : rows)
    {
        Element e;
        e.node->SetAttribute("Prototype", row.name);
        e.node->SetAttribute("PrototypeId", CStr(row.loadedId).c_str());
        // An exported article must end up with both dynamics at 1 after resolving, even when its
        // name was not found.
        e.node->SetAttribute("Export", "1");
        test::KernelLog log;
        Article article(e.doc.get(), e.node.get());
        article.ResolvePrototypeName();
        EXPECT_EQ(row.id, article.GetPrototypeId()) << row.name;
        if (row.line)
            EXPECT_TRUE(log.Contains(row.line)) << row.name;
        else
            EXPECT_TRUE(log.Since().empty()) << row.name;
        EXPECT_EQ(1, article.m_priceDynamic) << "an export article follows its stock";
        EXPECT_EQ(1, article.m_amountDynamic);
    }
}

TEST(Article, PricesComeFromThePrototypeAndAnUnknownIdKeepsThem)
{
    test::WarePrototypes prototypes;
    Article ware(prototypes.Id("potatoes"));
    EXPECT_EQ(100u, ware.m_basePrice);
    EXPECT_EQ(10.0f, ware.m_dispersion);
    Article other(prototypes.Id("gun"));
    EXPECT_EQ(300u, other.m_basePrice);
    EXPECT_EQ(20.0f, other.m_dispersion);

    test::KernelLog log;
    Article lost = Stock(1, 0, 10, 1);
    // Set directly, because the point is an id that no prototype answers to. Refreshing then logs
    // an error and leaves price and dispersion as they were.
    lost.m_prototypeId = 99;
    lost.m_dispersion = 5;
    lost.RefreshFromPrototype();
    EXPECT_TRUE(log.Contains("Error: invalid prototype id: '99"));
    EXPECT_EQ(100u, lost.m_basePrice);
    EXPECT_EQ(5.0f, lost.m_dispersion);
}

TEST(Article, ListsSaveAndLoadInOrder)
{
    test::WarePrototypes prototypes;
    Articles articles;
    articles.push_back(Article(prototypes.Id("potatoes")));
    articles.push_back(Article(prototypes.Id("calmWare")));
    articles[1].m_amount = 4;
    Element store;
    SaveArticles(articles, store.doc.get(), store.node.get());

    // Starts with three entries to show that loading replaces the list and does not append to it.
    Articles loaded(3);
    LoadArticles(loaded, store.doc.get(), store.node.get());
    ASSERT_EQ(2u, loaded.size());
    EXPECT_EQ(prototypes.Id("potatoes"), loaded[0].GetPrototypeId());
    EXPECT_EQ(prototypes.Id("calmWare"), loaded[1].GetPrototypeId());
    EXPECT_EQ(4u, loaded[1].GetAmount());
    // Saved as "%.3f", as every float of the object files.
    EXPECT_NEAR(articles[0].m_randomPriceCoefficient, loaded[0].m_randomPriceCoefficient, 0.0005f);
}

TEST(WarePrototypeInfo, ReadsItsKeysAndIgnoresNegativeCounts)
{
    test::WarePrototypes prototypes;
    const WarePrototypeInfo* potatoes = prototypes.Ware("potatoes");
    ASSERT_NE(nullptr, potatoes);
    EXPECT_EQ(5, potatoes->m_maxItems);
    EXPECT_EQ(2.5f, potatoes->m_durability);
    EXPECT_EQ(100u, potatoes->GetBasePrice());
    EXPECT_EQ(10.0f, potatoes->GetPriceDispersion());
    EXPECT_STREQ("potato.mdl", potatoes->m_modelFile.c_str());

    // The rejected counts leave 1 item and a price of 0, while the dispersion of 120 is kept
    // despite the assert. None of this may count as a loading error in the log.
    const WarePrototypeInfo* wild = prototypes.Ware("wild");
    ASSERT_NE(nullptr, wild);
    EXPECT_EQ(1, wild->m_maxItems);
    EXPECT_EQ(0u, wild->GetBasePrice());
    EXPECT_EQ(120.0f, wild->GetPriceDispersion());
    EXPECT_TRUE(prototypes.asserts.Saw("m_priceDispersion >= 0.0f && m_priceDispersion <= 100.0f"));
    EXPECT_FALSE(prototypes.loadLog.Contains("Error"));
}

}  // namespace
