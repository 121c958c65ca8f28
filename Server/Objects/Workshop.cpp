// Workshop and its prototype info: the repositories and articles, their
// XML, the stock moves and the script methods.
#include "Server/Objects/Workshop.h"

#include "Server/DataFile.h"
#include "Server/GeomRepository.h"
#include "Server/GeomRepositoryItem.h"
#include "Server/Objects/AffixGenerator.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/RepositoryObjectsGenerator.h"
#include "Server/Objects/Ware.h"
#include "Server/ResourceManager.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "script/ScriptContext.h"

namespace {

// Fills the factory slot of the class record: making a Workshop by class name asserts and gives
// null. Workshops come from WorkshopPrototypeInfo::CreateObject, which supplies the prototype the
// constructor needs.
Object* CreateWorkshopDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* WorkshopBase()
{
    return Building::GetStaticClass();
}

// Indexed by WorkshopRepositoryType, so the order must follow the enum. The same strings are the
// scripts' type names and the XML element names; changing one leaves elements saved under the old
// name unread.
const char* const kWorkshopRepositoryNames[REPOSITORY_NONE] = {"Goods", "CabinsAndBaskets", "Vehicles", "GunsAndGadgets"};
const int kWorkshopGunsSortStyle = 1;

// The ancestor is looked up by name on each call. An id of -1 means the name is unknown and counts
// as no match, as does a missing resource manager.
bool WorkshopIsResourceKind(int type, const char* name)
{
    if (!g_ResourceManager)
        return false;
    const int ancestor = g_ResourceManager->GetResourceId(CStr(name));
    return ancestor != -1 && g_ResourceManager->IsKindOf(type, ancestor);
}

// Null, or an object without a prototype, gives REPOSITORY_NONE. No repository is ever stored
// under that type, so the callers' null check on the repository also keeps them from using a null
// object.
int WorkshopRepositoryTypeOf(const Obj* object)
{
    const PrototypeInfo* info = object ? object->GetPrototypeInfo() : nullptr;
    return info ? Workshop::GetRepositoryTypeForResource(info->m_resourceType) : REPOSITORY_NONE;
}

// ---- script methods

Workshop* WorkshopSelf(IScriptContext& context)
{
    return static_cast<Workshop*>(context.GetObject(0, "Workshop"));
}

bool ScriptGetRepositoryByType(IScriptContext& context)
{
    Workshop* self = WorkshopSelf(context);
    context.PushObject(self ? self->GetRepository(context.GetInt(1)) : nullptr);
    return true;
}

// An unknown type name turns into REPOSITORY_NONE, for which there is no repository, so the script
// receives null.
bool ScriptGetRepositoryByTypename(IScriptContext& context)
{
    Workshop* self = WorkshopSelf(context);
    const char* name = context.GetString(1);
    context.PushObject(self ? self->GetRepository(Workshop::GetRepositoryTypeByName(CStr(name ? name : ""))) : nullptr);
    return true;
}

}  // namespace

// The default-constructed entry ends the table; new methods go above it.
const ScriptMethodBinding Workshop::s_scriptMethods[] = {
    ScriptMethodBinding("GetRepositoryByType", ScriptGetRepositoryByType, "Obj*", "int type", ""),
    ScriptMethodBinding("GetRepositoryByTypename", ScriptGetRepositoryByTypename, "Obj*", "const char* type", ""),
    ScriptMethodBinding(),
};

// ---- the prototype

Obj* WorkshopPrototypeInfo::CreateObject()
{
    return new Workshop(this);
}

// ---- the class

rtClass Workshop::s_rtClass = {"Workshop", sizeof(Workshop), &CreateWorkshopDirectly, &WorkshopBase, -1,
                               Workshop::s_scriptMethods, 0};

Workshop::Workshop(const WorkshopPrototypeInfo* info) : Building(info) {}

Workshop::~Workshop()
{
    m_repositories.clear();
    m_articles.clear();
}

Object* Workshop::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

WorkshopPrototypeInfo* Workshop::GetPrototypeInfo() const
{
    return dynamic_cast<WorkshopPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void Workshop::Update(float frameTime, int updateMode)
{
    Building::Update(frameTime, updateMode);
    for (auto& entry : m_articles)
        entry.second.Update(frameTime);
}

// ---- repositories

GeomRepository* Workshop::NewRepository() const
{
    // Null when there is no kernel, the class is not registered or the object made is of another
    // type. The caller gets a bare pointer and must take a reference to it before working with it.
    rtClass* record = g_Kernel ? g_Kernel->FindClass(CStr("GeomRepository")) : nullptr;
    GeomRepository* repository = record ? dynamic_cast<GeomRepository*>(g_Kernel->CreateObject(record)) : nullptr;
    if (repository)
        repository->SetSize(g_GlobalProperties.m_groundRepositorySize[0], g_GlobalProperties.m_groundRepositorySize[1]);
    return repository;
}

// A repository already kept under this type is replaced, and the map's reference to it dropped.
void Workshop::StoreRepository(int type, GeomRepository* repository)
{
    m_repositories[type] = ref_ptr<GeomRepository>(repository);
}

// Uses find, not operator[], so that asking for a missing type leaves no null entry in the map.
GeomRepository* Workshop::GetRepository(int type) const
{
    auto found = m_repositories.find(type);
    return found == m_repositories.end() ? nullptr : found->second.get();
}

// The position in the name table is the type: "Vehicles" is found at index 2, which is
// REPOSITORY_VEHICLES.
int Workshop::GetRepositoryTypeByName(const CStr& name)
{
    for (int type = 0; type < REPOSITORY_NONE; ++type)
        if (name == kWorkshopRepositoryNames[type])
            return type;
    KLOG(LOG_LEVEL_INFO, "Invalid workshop repository type name: '" + name + "'");
    return REPOSITORY_NONE;
}

// A type outside 0 to 3, REPOSITORY_NONE included, gives an empty string and, unlike the lookup by
// name, logs nothing.
CStr Workshop::GetRepositoryTypeName(int type)
{
    return type >= 0 && type < REPOSITORY_NONE ? CStr(kWorkshopRepositoryNames[type]) : CStr();
}

int Workshop::GetRepositoryTypeForResource(int resourceType)
{
    // A gun is also a vehicle part: the guns' test comes first.
    if (WorkshopIsResourceKind(resourceType, "GUN"))
        return REPOSITORY_GUNS_AND_GADGETS;
    if (WorkshopIsResourceKind(resourceType, "GOODS"))
        return REPOSITORY_GOODS;
    if (WorkshopIsResourceKind(resourceType, "GADGET"))
        return REPOSITORY_GUNS_AND_GADGETS;
    // Takes the vehicle parts that none of the tests above has claimed, so a new kind of part with
    // a repository of its own must be tested before this line.
    if (WorkshopIsResourceKind(resourceType, "VEHICLE_PART"))
        return REPOSITORY_CABINS_AND_BASKETS;
    if (WorkshopIsResourceKind(resourceType, "VEHICLE"))
        return REPOSITORY_VEHICLES;
    return REPOSITORY_NONE;
}

bool Workshop::AddObjectToRepository(Obj* object)
{
    GeomRepository* repository = GetRepository(WorkshopRepositoryTypeOf(object));
    if (!repository)
        return false;
    // The item is made from the object's id, and ApplyAffixes later finds the object again through
    // that id.
    GeomRepositoryItem item(object->GetId());
    return repository->AddItem(item, 0);
}

bool Workshop::RemoveObjectFromRepository(Obj* object)
{
    GeomRepository* repository = GetRepository(WorkshopRepositoryTypeOf(object));
    if (!repository)
        return false;
    // Only what really left the stock counts as sold.
    if (!repository->RemoveObjectItem(object->GetId()))
        return false;
    CountSale(1);
    return true;
}

// The prototype decides the route. If the workshop has an article for it, only the article's
// amount grows by one and the object itself is not put in a grid; otherwise the object goes to the
// repository of its resource type.
bool Workshop::AddObject(Obj* object)
{
    if (!object)
        return false;
    if (HasArticle(object->GetPrototypeId()))
        return AddWareToArticle(object->GetId());
    return AddObjectToRepository(object);
}

// Mirrors AddObject: with an article one unit is taken from its amount, which fails at zero even
// if a repository holds the object; without one the object must be in its repository. Both routes
// count the sale themselves, so callers must not count it again.
bool Workshop::RemoveObject(Obj* object)
{
    if (!object)
        return false;
    if (!HasArticle(object->GetPrototypeId()))
        return RemoveObjectFromRepository(object);
    return SellFromArticle(object->GetPrototypeId(), 1);
}

// Does nothing if the guns' repository is missing, the id names no generator prototype or the
// count is not positive. The last test also keeps a negative count from turning into a huge
// unsigned one.
void Workshop::FillGunsRepository(int generatorPrototypeId, int targetCount)
{
    GeomRepository* repository = GetRepository(REPOSITORY_GUNS_AND_GADGETS);
    const RepositoryObjectsGeneratorPrototypeInfo* generator =
        dynamic_cast<const RepositoryObjectsGeneratorPrototypeInfo*>(
            G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(generatorPrototypeId) : nullptr);
    if (repository && generator && targetCount > 0)
        generator->Fill(unsigned(targetCount), repository);
}

void Workshop::ApplyAffixes(int repositoryType, int affixGeneratorPrototypeId, int affixArgument, int resourceType)
{
    GeomRepository* repository = GetRepository(repositoryType);
    const AffixGeneratorPrototypeInfo* generator = dynamic_cast<const AffixGeneratorPrototypeInfo*>(
        G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(affixGeneratorPrototypeId) : nullptr);
    if (!repository || !generator || !g_ResourceManager || !theObjects)
        return;
    // The items' own resource type selects them, but the affixes go to the live objects behind
    // them; an item whose object can't be found is skipped. A negative argument is passed as 0,
    // since -1 cast to unsigned would be the largest value.
    for (const GeomRepositoryItem& item : repository->GetItems())
    {
        if (!g_ResourceManager->IsKindOf(item.GetResourceType(), resourceType))
            continue;
        if (Obj* object = theObjects->GetEntityByObjId(item.GetObjectId()))
            generator->ApplyRandomAffixes(object, unsigned(affixArgument < 0 ? 0 : affixArgument));
    }
}

// ---- articles

void Workshop::AddArticle(int prototypeId)
{
    // An existing article is left alone, so a repeated call does not reset its amount.
    if (!HasArticle(prototypeId))
        m_articles.insert(std::make_pair(prototypeId, Article(prototypeId)));
}

void Workshop::AddArticleCopy(const Article& article)
{
    // As with AddArticle the first article of a prototype wins; a later copy with another amount
    // is ignored.
    if (!HasArticle(article.GetPrototypeId()))
        m_articles.insert(std::make_pair(article.GetPrototypeId(), article));
}

bool Workshop::HasArticle(int prototypeId) const
{
    return m_articles.count(prototypeId) != 0;
}

// The pointer leads into the map. Adding other articles does not move it, but LoadRuntimeFromXML
// clears the map and leaves it dangling, so don't keep it.
Article* Workshop::GetArticle(int prototypeId)
{
    auto found = m_articles.find(prototypeId);
    return found == m_articles.end() ? nullptr : &found->second;
}

// Gives 0 both for a missing article and for one that is sold out; HasArticle tells them apart.
int Workshop::GetArticleAmount(int prototypeId) const
{
    auto found = m_articles.find(prototypeId);
    return found == m_articles.end() ? 0 : int(found->second.GetAmount());
}

// Hands out copies in ascending order of prototype id, so changing them does not touch the stock.
void Workshop::GetArticles(Articles& out) const
{
    out.clear();
    for (const auto& entry : m_articles)
        out.push_back(entry.second);
}

// Adding the article first guarantees that GetArticle is not null. It also means that asking for a
// price creates the article, after which AddObject and RemoveObject take the article route for
// this prototype.
int Workshop::GetArticleSalePrice(int prototypeId)
{
    AddArticle(prototypeId);
    return GetArticle(prototypeId)->GetSalePrice();
}

// A null object gives -1, where the prices by object give 0.
int Workshop::GetArticleSalePrice(const Obj* object)
{
    return object ? GetArticleSalePrice(object->GetPrototypeId()) : -1;
}

int Workshop::GetArticlePurchasePrice(int prototypeId)
{
    AddArticle(prototypeId);
    return GetArticle(prototypeId)->GetPurchasePrice();
}

void Workshop::CountSale(int n)
{
    FeedIntStatistic("Wares", n);
}

// All or nothing: with 3 in stock, a request for 4 is refused and the 3 remain. A request for 0
// succeeds if the article exists. Negative numbers are refused before the cast to unsigned.
bool Workshop::SellFromArticle(int prototypeId, int n)
{
    Article* article = GetArticle(prototypeId);
    if (n < 0 || !article || int(article->GetAmount()) < n)
        return false;
    article->DecreaseAmount(unsigned(n));
    CountSale(n);
    return true;
}

bool Workshop::AddWareToArticle(int objectId)
{
    // The object's own prototype: guns and gadgets have articles too,
    // though they are no wares.
    Obj* object = theObjects ? theObjects->GetEntityByObjId(objectId) : nullptr;
    if (!object)
        return false;
    const int prototypeId = object->GetPrototypeId();
    // Starts the article if there is none yet, so a direct call works for a prototype the workshop
    // has not traded before.
    AddArticle(prototypeId);
    GetArticle(prototypeId)->IncreaseAmount(1);
    return true;
}

int Workshop::GetWarePrototypeId(int objectId)
{
    Obj* object = theObjects ? theObjects->GetEntityByObjId(objectId) : nullptr;
    return dynamic_cast<Ware*>(object) ? object->GetPrototypeId() : -1;
}

// ---- XML

bool Workshop::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Building::LoadFromXML(doc, element))
        return false;
    if (!element)
        return true;
    for (int type = 0; type < REPOSITORY_NONE; ++type)
    {
        ref_ptr<XmlNode> node = FirstChildElement(doc, element, kWorkshopRepositoryNames[type]);
        if (!node)
            continue;
        GeomRepository* repository = NewRepository();
        if (!repository)
            continue;
        // Holds a reference while the repository is loaded and stored, so that a temporary
        // reference taken and dropped meanwhile cannot delete it. Once this one goes, the map's
        // reference keeps it alive.
        ref_ptr<GeomRepository> held(repository);
        repository->LoadFromXml(doc, node.get());
        if (type == REPOSITORY_GUNS_AND_GADGETS)
            repository->SetSortStyle(kWorkshopGunsSortStyle, true);
        StoreRepository(type, repository);
    }
    // Tested after the loop, so a guns' repository read from the XML is kept and only a missing
    // one is made.
    if (GetBuildingType() == BUILDING_SHOP && !GetRepository(REPOSITORY_GUNS_AND_GADGETS))
        if (GeomRepository* repository = NewRepository())
        {
            ref_ptr<GeomRepository> held(repository);
            repository->SetSortStyle(kWorkshopGunsSortStyle, true);
            StoreRepository(REPOSITORY_GUNS_AND_GADGETS, repository);
        }
    return true;
}

bool Workshop::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Building::SaveToXML(doc, element))
        return false;
    for (const auto& entry : m_repositories)
    {
        // The element is named from the table that LoadFromXML searches, which is what lets the
        // repository be found again.
        ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, GetRepositoryTypeName(entry.first).c_str()));
        if (node && entry.second && element->AppendChild(node.get()))
            entry.second->SaveToXml(doc, node.get());
    }
    Articles articles;
    GetArticles(articles);
    SaveArticles(articles, doc, element);
    return true;
}

bool Workshop::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Building::LoadRuntimeFromXML(doc, element))
        return false;
    // The articles are read into a list first and replace the old ones only after the base class
    // has succeeded. Insert skips ids already present: of ids 12, 7, 12 the second 12 is dropped.
    Articles loaded;
    LoadArticles(loaded, doc, element);
    m_articles.clear();
    for (const Article& article : loaded)
        m_articles.insert(std::make_pair(article.GetPrototypeId(), article));
    return true;
}

bool Workshop::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Building::SaveRuntimeToXML(doc, element))
        return false;
    // Only the articles are added to the base class's runtime data; the repositories are written
    // by SaveToXML alone.
    Articles articles;
    GetArticles(articles);
    SaveArticles(articles, doc, element);
    return true;
}
