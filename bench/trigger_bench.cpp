// Level triggers: 1k and 10k triggers on a GE_TIME_PERIOD of 0 s, each
// firing every frame, delivered through the event queue and run by their
// update, which calls each trigger's compiled Lua function; against
// ScriptServer::CallFunction of the same functions with the same argument
// in the same run. Prints the times per frame, the ratio to the bare calls
// and the growth from 1k to 10k (target: within 2x of the bare calls).
#include "../tests/Server/Objects/LogicLevelTestSupport.h"
#include "BenchTiming.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kRuns = 5;
const int kFrames = 20;

// One definition for all: a period of 0 s and a one-line script.
ref_ptr<XmlNode> Definition(XmlDocument* doc)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "trigger"));
    ref_ptr<XmlNode> event(doc->CreateNode(XML_NODE_ELEMENT, "event"));
    event->SetAttribute("eventid", "GE_TIME_PERIOD");
    event->SetAttribute("timeout", "0");
    element->AppendChild(event.get());
    ref_ptr<XmlNode> script(doc->CreateNode(XML_NODE_ELEMENT, "script"));
    ref_ptr<XmlNode> body(doc->CreateNode(XML_NODE_TEXT, "bench_calls = bench_calls + 1"));
    script->AppendChild(body.get());
    element->AppendChild(script.get());
    return element;
}

std::vector<Trigger*> MakeTriggers(test::LogicLevel& level, int count, int generation)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> definition = Definition(doc.get());
    std::vector<Trigger*> triggers;
    for (int i = 0; i < count; ++i)
    {
        const std::string name = "bench" + std::to_string(generation) + "_" + std::to_string(i);
        Trigger* trigger = dynamic_cast<Trigger*>(theObjects->GetEntityByObjId(level.Create("trigger", name.c_str())));
        trigger->LoadDefinition(doc.get(), definition.get());
        trigger->Activate();
        triggers.push_back(trigger);
    }
    return triggers;
}

double TimeTriggers(test::LogicLevel& level, const std::vector<Trigger*>& triggers)
{
    return bench::Best(kRuns, [&] {
        for (int frame = 0; frame < kFrames; ++frame)
        {
            level.events.Update(0.02f, 1);
            for (Trigger* trigger : triggers)
                trigger->Update(0.02f, 0);
        }
    }) / kFrames;
}

double TimeBareCalls(const std::vector<Trigger*>& triggers)
{
    ScriptServer* scripts = test::LogicLevel::Scripts();
    return bench::Best(kRuns, [&] {
        for (int frame = 0; frame < kFrames; ++frame)
            for (Trigger* trigger : triggers)
            {
                FuncStack stack;
                stack.AddInArg().SetObject(trigger);
                scripts->CallFunction(trigger->GetFunctionName().c_str(), stack, 0);
            }
    }) / kFrames;
}

}  // namespace

int main()
{
    test::LogicLevel level;
    level.Run("bench_calls = 0");
    double previous = 0;
    int generation = 0;
    for (int count : {1000, 10000})
    {
        std::vector<Trigger*> triggers = MakeTriggers(level, count, generation++);
        const double fired = TimeTriggers(level, triggers);
        const double bare = TimeBareCalls(triggers);
        printf("%6d triggers  fired and run %8.3f ms/frame vs bare CallFunction %8.3f (x%.2f)", count, fired, bare,
               fired / bare);
        if (previous > 0)
            printf("  growth from 1k x%.2f", fired / previous);
        printf("\n");
        previous = fired;
        for (Trigger* trigger : triggers)
            trigger->Deactivate();
        level.events.Init();
    }
    printf("target: within x2.00 of the bare calls\n");
    return 0;
}
