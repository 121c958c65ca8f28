// The dynamic quests, npcs and bars on arbitrary text: the input's first
// "Object" element is read as the object XML and the runtime XML of one
// quest of each kind and of a bar (its "Object" children become the bar's
// npcs), and its "TargetNamesForDestroy" element as the destroy quests'
// name pool, over fixture prototypes. The objects run their post-load
// steps and 100 updates with their events delivered, a kill, a map passage
// and a conversation, and are saved; then they go for the next input.
// Nothing may crash or trip a sanitizer, and the container must stay
// consistent.
#include "../Server/Objects/DynamicQuestTestSupport.h"
#include "FuzzSupport.h"
#include "Server/DataFile.h"
#include "Server/IntersectionManager.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Fixture code creates objects by these Name values, such as "place" and "bar", so renaming one
// here breaks the matching Create call.
const char kQuestPrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"DynamicQuestDestroy\" Name=\"dynamicQuestDestroy\" MinReward=\"10\" TargetSchwarzPart=\"0.5\" />\n"
    "<Prototype Class=\"DynamicQuestReach\" Name=\"dynamicQuestReach\" PlayerSchwarzPart=\"2\" />\n"
    "<Prototype Class=\"DynamicQuestConvoy\" Name=\"dynamicQuestConvoy\" PlayerSchwarzPart=\"3\""
    " CriticalDistFromPlayer=\"100\" CriticalTime=\"2\" />\n"
    "<Prototype Class=\"DynamicQuestPeace\" Name=\"dynamicQuestPeace\" MinReward=\"100\" PlayerMoneyPart=\"0.25\" />\n"
    "<Prototype Class=\"DynamicQuestHunt\" Name=\"dynamicQuestHunt\" PlayerSchwarzPart=\"0.1\""
    " HuntSeasonLength=\"5\" />\n"
    "<Prototype Class=\"Npc\" Name=\"NPC\" />\n"
    "<Prototype Class=\"Bar\" Name=\"bar\" />\n"
    "<Prototype Class=\"QuestTown\" Name=\"town\" />\n"
    "<Prototype Class=\"QuestPlace\" Name=\"place\" />\n"
    "<Prototype Class=\"QuestCar\" Name=\"questCar\" />\n"
    "<Prototype Class=\"Team\" Name=\"caravanTeam\" />\n"
    "</Prototypes>\n";

const int kKinds[] = {DYNAMIC_QUEST_DESTROY, DYNAMIC_QUEST_REACH, DYNAMIC_QUEST_CONVOY, DYNAMIC_QUEST_PEACE,
                      DYNAMIC_QUEST_HUNT};

// Nothing here is freed by the struct itself. The entry point deletes the level on both of its
// return paths.
struct QuestFuzzWorld
{
    test::QuestLevel* level = nullptr;
    test::QuestTown* town = nullptr;
    test::QuestTown* target = nullptr;
    test::QuestCar* bandit = nullptr;
    test::QuestPlace* place = nullptr;
};

// A fresh level for each input, so no state carries over from the last.
void MakeWorld(QuestFuzzWorld& world)
{
    // The level comes first because everything else is made through it, and the place must exist
    // before its id can become the target town's caravan location.
    world.level = new test::QuestLevel(kQuestPrototypes);
    world.level->MakeDriver(1000, 500);
    world.town = world.level->MakeTown("Bree", test::QuestLevel::kFriendBelong);
    world.target = world.level->MakeTown("Rivendell", test::QuestLevel::kFriendBelong);
    world.bandit = world.level->MakeCar("Bandit", test::QuestLevel::kEnemyBelong, 300, CVector(30, 0, 40));
    world.place = world.level->Get<test::QuestPlace>(world.level->Create("place", "crossroads"));
    world.target->caravanLocationId = world.place->GetId();
}

// Reach quests aim at the second town and convoys at the crossroads, which is also that town's
// caravan location. Destroy, peace and hunt quests fall to the default and get the bandit car.
Obj* TargetOf(QuestFuzzWorld& world, int kind)
{
    switch (kind)
    {
    case DYNAMIC_QUEST_REACH: return world.target;
    case DYNAMIC_QUEST_CONVOY: return world.place;
    default: return world.bandit;
    }
}

// Every live object of the container whose id is not among the kept ones.
std::vector<int> NewIds(const std::vector<int>& kept)
{
    // The result is a snapshot of ids, not pointers, so callers may create or remove objects while
    // walking it. They look each id up again and skip those that no longer resolve.
    std::vector<int> out;
    for (int id : theObjects->GetAllObjectIds())
    {
        bool old = false;
        for (int k : kept)
            old |= k == id;
        if (!old)
            out.push_back(id);
    }
    return out;
}

// The two nodes are never attached to the document. They only give the writers somewhere to write,
// and the reference pointers drop them on return. A null or already removed object is skipped.
void Save(XmlDocument* doc, Obj* object)
{
    if (!object || object->IsRemoved())
        return;
    object->ResetSavedFlag();
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    ref_ptr<XmlNode> runtime(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    object->SaveToXML(doc, element.get());
    object->SaveRuntimeToXML(doc, runtime.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    QuestFuzzWorld world;
    MakeWorld(world);
    test::QuestLevel& level = *world.level;
    // Taken after the fixtures and before the first quest, so NewIds(kept) later gives the quests,
    // the bar and whatever they spawned, but not the towns, the bandit or the place.
    const std::vector<int> kept = theObjects->GetAllObjectIds();
    const std::string& path = FuzzFile("dynamic_quests");
    WriteFuzzFile(path, data, size);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(path);
    std::remove(path.c_str());
    // An empty node that FirstChild fills in. Without a document it stays null, so the test below
    // covers both an unparsed file and one with no first node.
    ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (!root || !doc->FirstChild(root.get(), nullptr))
    {
        delete world.level;
        return 0;
    }
    // The root may itself be the "Object" element. Its value is tested for null before a string is
    // made from it; otherwise the first such child is used, and object stays null if there is
    // none.
    ref_ptr<XmlNode> object = root->GetValue() && CStr(root->GetValue()) == "Object"
                                  ? root
                                  : FirstChildElement(doc.get(), root.get(), "Object");
    ref_ptr<XmlNode> runtime = object ? FirstChildElement(doc.get(), object.get(), "Runtime") : ref_ptr<XmlNode>();
    if (ref_ptr<XmlNode> names = FirstChildElement(doc.get(), root.get(), "TargetNamesForDestroy"))
        DynamicQuestDestroy::TargetNames().LoadTargetNames(doc.get(), names.get());

    std::vector<int> made;
    for (int kind : kKinds)
    {
        DynamicQuest* quest = level.NewQuest<DynamicQuest>(kind, TargetOf(world, kind), world.town);
        FuzzCheck(quest != nullptr, "a fixture quest was not made");
        made.push_back(quest->GetId());
    }
    Bar* bar = level.Get<Bar>(level.Create("bar", "Pony", world.town->GetId()));
    FuzzCheck(bar != nullptr, "the fixture bar was not made");
    made.push_back(bar->GetId());
    // Every quest and the bar read the same element, whatever its class was meant to be. Ids are
    // looked up again, so an object that is gone by its turn is skipped.
    if (object)
        for (int id : made)
            if (Obj* loaded = theObjects->GetEntityByObjId(id))
            {
                loaded->LoadFromXML(doc.get(), object.get());
                // Without a "Runtime" child the object element doubles as the runtime XML, so the
                // runtime reader gets input either way.
                loaded->LoadRuntimeFromXML(doc.get(), runtime ? runtime.get() : object.get());
                loaded->RunPostLoadStep1();
                loaded->RunPostLoadStep2();
            }

    // Loading may have changed the status, so only quests still not taken are taken. Peace quests
    // are left out.
    for (int id : made)
        if (DynamicQuest* quest = level.Get<DynamicQuest>(id))
            if (quest->GetStatus() == DQ_NOT_TAKEN && quest->GetKind() != DYNAMIC_QUEST_PEACE)
                quest->Take();
    for (int frame = 0; frame < 100; ++frame)
    {
        // The list is rebuilt each frame, so an object spawned during this loop gets its first
        // update in the next frame. Frames 0, 10 and so on to 90 pass zero elapsed time, and the
        // other 90 add up to about 9.
        for (int id : NewIds(kept))
            if (Obj* live = theObjects->GetEntityByObjId(id))
                if (!live->IsRemoved())
                    live->Update(frame % 10 == 0 ? 0.0f : 0.1f, 0);
        // One kill, halfway through, of the belong that the bandit car was made with.
        if (frame == 50)
            NotifyHuntQuestsOfKill(test::QuestLevel::kEnemyBelong);
        level.events.Update(0.1f, 1);
        theObjects->ProcessQueues();
    }
    for (int id : NewIds(kept))
        if (Npc* npc = level.Get<Npc>(id))
        {
            Npc::SetCurrentNpc(npc);
            npc->HasDynamicQuests();
            npc->HasNotTakenDynamicQuests();
        }
    // Cleared before the npcs are removed, so the current npc does not point at one of them.
    Npc::SetCurrentNpc(nullptr);
    // The cast gives null both for an id that no longer resolves and for an object that is not a
    // quest.
    for (int id : NewIds(kept))
        if (IDynamicQuest* quest = dynamic_cast<IDynamicQuest*>(theObjects->GetEntityByObjId(id)))
            quest->OnLeaveMap();

    ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
    for (int id : NewIds(kept))
        Save(out.get(), theObjects->GetEntityByObjId(id));
    ref_ptr<XmlNode> names(out->CreateNode(XML_NODE_ELEMENT, "TargetNamesForDestroy"));
    DynamicQuestDestroy::TargetNames().SaveTargetNames(out.get(), names.get());

    for (int id : NewIds(kept))
        if (Obj* live = theObjects->GetEntityByObjId(id))
            if (!live->IsRemoved())
                live->Remove();
    // Removal goes through the queues, so they are processed before the container is validated.
    theObjects->ProcessQueues();
    FuzzCheck(theObjects->Validate(), "the container is inconsistent");
    // The events belong to the level, so this has to come before the delete.
    level.events.Init();
    delete world.level;
    return 0;
}
