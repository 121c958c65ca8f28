// The triggers file reader on arbitrary text: the input is read as a
// level's triggers file through the game server's loader over a small set
// of named objects, every trigger is saved, updated and saved again, and
// the triggers are removed for the next input. Nothing may crash or trip a
// sanitizer, and the container must stay consistent.
#include "../Server/Objects/LogicLevelTestSupport.h"
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "%s\n", what);
    abort();
}

std::vector<Trigger*> Triggers()
{
    std::vector<Trigger*> out;
    const ObjSlotTable& slots = theObjects->GetAllObjects();
    for (int slot = 0; slot < ObjSlotTable::kSlots; ++slot)
        if (slots.IsUsed(slot))
            if (Trigger* trigger = dynamic_cast<Trigger*>(slots.Find(slots.IdOf(slot))))
                out.push_back(trigger);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static test::LogicLevel* level = nullptr;
    if (!level)
    {
        level = new test::LogicLevel;
        level->Create("thing", "target");
        level->Create("thing", "zone");
    }
    const std::string& path = FuzzFile("triggers");
    WriteFuzzFile(path, data, size);
    level->server->LoadTriggers(path.c_str());
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    for (Trigger* trigger : Triggers())
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        ref_ptr<XmlNode> runtime(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        trigger->SaveToXML(doc.get(), element.get());
        trigger->SaveRuntimeToXML(doc.get(), runtime.get());
        trigger->ProcessEvent(GameEventRecord());
        trigger->Update(0.1f, 0);
        Check(trigger->LoadFromXML(doc.get(), element.get()), "a saved trigger did not load");
    }
    level->events.Update(1.0f, 1);
    for (Trigger* trigger : Triggers())
        trigger->Remove();
    theObjects->ProcessQueues();
    Check(theObjects->Validate(), "the container is inconsistent");
    level->events.Init();
    std::remove(path.c_str());
    return 0;
}
