#pragma once
// Workshop: the trading building of a town. It keeps the stock in up to
// four grid repositories (goods, cabins and baskets, vehicles, guns and
// gadgets) and a list of trade articles, and prices what it buys, sells
// and repairs with its town's coefficient for the object's resource type
// (Workshop_prices.cpp). A shop always has a guns-and-gadgets repository.
//
// The workshop owns its repositories; the articles are values. A
// repository type name outside the table is logged at level 18 and
// answers the type 4, for which there is never a repository.
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Article.h"
#include "Server/Objects/Building.h"
#include "core/ref_ptr.h"

#include <map>
#include <memory>

class GeomRepository;

// The durability of a traded object: value, minimum and maximum.
struct TradeDurability
{
    float value = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
    // value / max, 0 when the maximum is below 0.001.
    float GetRatio() const;
    // (max - value) / max x 0.75, 0 as above.
    float GetRepairRatio() const;
};

enum WorkshopRepositoryType
{
    REPOSITORY_GOODS = 0,
    REPOSITORY_CABINS_AND_BASKETS = 1,
    REPOSITORY_VEHICLES = 2,
    REPOSITORY_GUNS_AND_GADGETS = 3,
    REPOSITORY_NONE = 4,
};

class WorkshopPrototypeInfo : public BuildingPrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class Workshop : public Building, public ISchwarzCoefficientSource
{
    DECLARE_RTCLASS(Workshop)
public:
    static const ScriptMethodBinding s_scriptMethods[];
    typedef std::map<int, ref_ptr<GeomRepository>> RepositoryMap;
    typedef std::map<int, Article, std::less<int>, KernelAllocator<std::pair<const int, Article>>> ArticleMap;

    explicit Workshop(const WorkshopPrototypeInfo* info);
    ~Workshop() override;
    Object* Clone() override;
    WorkshopPrototypeInfo* GetPrototypeInfo() const override;
    // The articles' stock regeneration.
    void Update(float frameTime, int updateMode) override;
    // The repositories by type element; a shop gets an empty
    // guns-and-gadgets one when none was read.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The repositories, then the articles (written only).
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    // The "Article" children replace the articles; the first of a
    // prototype stays.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // ---- repositories
    GeomRepository* GetRepository(int type) const;
    static int GetRepositoryTypeByName(const CStr& name);
    static CStr GetRepositoryTypeName(int type);
    static int GetRepositoryTypeForResource(int resourceType);
    bool AddObjectToRepository(Obj* object);
    bool RemoveObjectFromRepository(Obj* object);
    bool AddObject(Obj* object);
    bool RemoveObject(Obj* object);
    void FillGunsRepository(int generatorPrototypeId, int targetCount);
    void ApplyAffixes(int repositoryType, int affixGeneratorPrototypeId, int affixArgument, int resourceType);

    // ---- articles
    void AddArticle(int prototypeId);
    void AddArticleCopy(const Article& article);
    bool HasArticle(int prototypeId) const;
    Article* GetArticle(int prototypeId);
    int GetArticleAmount(int prototypeId) const;
    void GetArticles(Articles& out) const;
    int GetArticleSalePrice(int prototypeId);
    int GetArticleSalePrice(const Obj* object);
    int GetArticlePurchasePrice(int prototypeId);
    bool SellFromArticle(int prototypeId, int n);
    bool AddWareToArticle(int objectId);
    // The prototype id of a live ware of that id, else -1.
    static int GetWarePrototypeId(int objectId);
    const ArticleMap& GetArticleMap() const { return m_articles; }

    // ---- prices (Workshop_prices.cpp)
    // The town's coefficient for the object's resource, 1 outside a town.
    float GetPriceCoefficient(const Obj* object) const;
    float GetSchwarzCoefficient(const Obj* item) const override { return GetPriceCoefficient(item); }
    int GetValue(Obj* object);
    int GetHalfValue(Obj* object);
    int GetSalePrice(Obj* object);
    int GetPurchasePrice(Obj* object);
    int GetWornPurchasePrice(Obj* object);
    int GetRepairPrice(Obj* object);
    float GetFullRepairPrice(Obj* object);
    float GetHealthUnitPrice();
    // (value, 0, maximum) of what is traded: a ware's or a part's own
    // durability, a vehicle's cabin and basket summed, 1 of 1 for a gadget,
    // none for anything else.
    TradeDurability GetDurability(Obj* object);
    float GetDurabilityRatio(Obj* object);
    float GetDurabilityRepairRatio(Obj* object);
    // Wares and parts only (anything else asserted, none).
    TradeDurability GetTradeDurability(Obj* object);

private:
    // Made by class name with the ground repositories' grid size.
    GeomRepository* NewRepository() const;
    void StoreRepository(int type, GeomRepository* repository);
    // The two "Wares" statistics, game and level.
    static void CountSale(int n);

    RepositoryMap m_repositories;
    ArticleMap m_articles;
};
