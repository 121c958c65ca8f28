// The demo level played whole: the game ends as it was told to, with no
// sanitizer report and no error line, and saves its game; every class the
// level holds takes part in the frame, the live objects stay within what
// the generators hold once the level has warmed up, and a second play
// saves the same bytes.
#include "DemoRun.h"

#include "support/DemoLevelSections.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test {
namespace {

// From the frames on the live object count has settled: the level's own
// objects made, the generators at work.
const int kWarmUpFrames = 1000;
// Share of the frames an object alive and updated from the first frame to
// the last must have been updated in: the start-up video's frames and the
// cinematic's may leave some out.
const double kEveryFrameShare = 0.9;
// Classes whose objects stay out of the container's frame unless their
// prototype says "IsUpdating": their prototype descriptions default it off
// (lights, prefabs, gadgets, npcs); wares and quest items live in the
// repositories, which take what they hold out of the frame.
const std::set<std::string> kOutOfTheFrame{"LightObj", "ObjPrefab", "Gadget", "Npc", "Ware", "QuestItem"};
// The level's start runs the server's update a few times before the first
// frame of the game.
const int kLoadFrames = 10;

bool Parse(TiXmlDocument& document, const std::string& text)
{
    document.Parse(text.c_str());
    return !document.Error() && document.RootElement();
}

std::string Attribute(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// The classes of the level's files as the game's factory meets them: the
// prototype of every object of the scene, the prototypes those name (their
// parts, wheels, trailers, teams ...), each prototype's class through the
// prototypes it inherits from.
class LevelClasses
{
public:
    bool Read(const std::string& folder, std::string& error)
    {
        // The prototypes' elements are looked up after the read: their
        // document lives as long as this.
        TiXmlDocument& prototypes = m_prototypesFile;
        TiXmlDocument scene;
        const std::string protoFile = folder + "/data/gamedata/prototypes.xml";
        const std::string sceneFile = folder + "/data/levels/demo/DynamicScene.xml";
        if (!Parse(prototypes, ReadFile(protoFile)) || !Parse(scene, ReadFile(sceneFile)))
        {
            error = "cannot read " + protoFile + " or " + sceneFile;
            return false;
        }
        for (TiXmlElement* p = prototypes.RootElement()->FirstChildElement("Prototype"); p;
             p = p->NextSiblingElement("Prototype"))
            m_prototypes[Attribute(p, "Name")] = p;
        m_sceneObjects.clear();
        CollectObjects(scene.RootElement());
        for (const auto& object : m_sceneObjects)
            Use(object.second);
        return true;
    }
    // The classes the frame updates.
    const std::set<std::string>& Classes() const { return m_classes; }
    // Object name to its prototype's class, of the scene's named objects.
    std::map<std::string, std::string> NamedObjectClasses() const
    {
        std::map<std::string, std::string> out;
        for (const auto& object : m_sceneObjects)
            if (!object.first.empty())
                out[object.first] = ClassOf(object.second);
        return out;
    }

private:
    TiXmlDocument m_prototypesFile;

    void CollectObjects(const TiXmlElement* parent)
    {
        for (const TiXmlElement* o = parent->FirstChildElement(); o; o = o->NextSiblingElement())
        {
            if (o->ValueStr() == "Object")
                m_sceneObjects.emplace_back(Attribute(o, "Name"), Attribute(o, "Prototype"));
            CollectObjects(o);
        }
    }
    std::string ClassOf(std::string prototype) const
    {
        for (int depth = 0; depth < 16; ++depth)
        {
            auto it = m_prototypes.find(prototype);
            if (it == m_prototypes.end())
                return "";
            const std::string name = Attribute(it->second, "Class");
            if (!name.empty())
                return name;
            prototype = Attribute(it->second, "ParentPrototype");
        }
        return "";
    }
    // The prototype's class, then every prototype it names in an attribute
    // of its own element or of the elements inside it.
    void Use(const std::string& prototype)
    {
        if (!m_used.insert(prototype).second || !m_prototypes.count(prototype))
            return;
        const TiXmlElement* element = m_prototypes.at(prototype);
        const std::string name = ClassOf(prototype);
        const std::string updating = Attribute(element, "IsUpdating");
        const bool off = updating.empty() ? kOutOfTheFrame.count(name) > 0
                                          : updating == "0" || updating == "false" || updating == "no";
        if (!name.empty() && !off)
            m_classes.insert(name);
        UseNamedIn(element, true);
    }
    void UseNamedIn(const TiXmlElement* element, bool own)
    {
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        {
            const std::string key = a->Name();
            // Its own name, and the prototype it inherits from, which
            // lends keys but is not made.
            if (own && (key == "Name" || key == "ParentPrototype"))
                continue;
            if (m_prototypes.count(a->Value()))
                Use(a->Value());
        }
        for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement())
            UseNamedIn(e, false);
    }

    std::map<std::string, const TiXmlElement*> m_prototypes;
    std::vector<std::pair<std::string, std::string>> m_sceneObjects;  // name, prototype
    std::set<std::string> m_used;
    std::set<std::string> m_classes;
};

struct ClassUpdates
{
    long long updates = 0;
    int frames = 0;
};

// The shut-down's lines, one a class: "class C: U updates in F of N frames".
std::map<std::string, ClassUpdates> LoggedClassUpdates(const std::string& log, int& frames)
{
    std::map<std::string, ClassUpdates> out;
    frames = -1;
    const std::string head = "NOTE! GameApplication::OnShutdown -- class ";
    for (const std::string& message : LogMessages(log))
    {
        if (message.compare(0, head.size(), head) != 0)
            continue;
        char name[128];
        ClassUpdates counts;
        int total = 0;
        if (std::sscanf(message.c_str() + head.size(), "%127[^:]: %lld updates in %d of %d frames", name,
                        &counts.updates, &counts.frames, &total) == 4)
        {
            out[name] = counts;
            frames = total;
        }
    }
    return out;
}

// The logged live object count by frame.
std::map<int, int> LoggedObjectCounts(const std::string& log)
{
    std::map<int, int> out;
    for (const std::string& message : LogMessages(log))
    {
        int frame = 0, objects = 0;
        if (std::sscanf(message.c_str(), "NOTE! GameApplication -- frame %d: %d live objects", &frame, &objects) == 2)
            out[frame] = objects;
    }
    return out;
}

TEST(GameDemo, TheLevelIsMadeAndPlaysToItsLastFrameCleanly)
{
    const DemoRun& demo = PlayDemoOnce();
    ASSERT_TRUE(demo.made) << "make_demo_level failed for " << demo.folder;
    EXPECT_EQ(demo.run.status, 0) << demo.run.errors;
    EXPECT_FALSE(HasSanitizerReport(demo.run.errors)) << demo.run.errors;
    const std::vector<std::string> errors = ErrorLines(demo.run.log);
    EXPECT_TRUE(errors.empty()) << errors.size() << " error lines, the first: " << errors.front();
    EXPECT_NE(demo.save.find("<SavedGame"), std::string::npos);
}

// Every class of the level's files had its objects updated in the
// container's frame; those alive and updated from the first frame to the
// last, in about every frame.
TEST(GameDemo, EveryClassTheLevelHoldsIsUpdatedInTheFrame)
{
    const DemoRun& demo = PlayDemoOnce();
    ASSERT_TRUE(demo.made);
    LevelClasses level;
    std::string error;
    ASSERT_TRUE(level.Read(demo.folder, error)) << error;
    int frames = 0;
    const std::map<std::string, ClassUpdates> updates = LoggedClassUpdates(demo.run.log, frames);
    // The container counts a frame for each of the game's, and the few the
    // level's start runs.
    ASSERT_GE(frames, DemoFrames()) << "no class lines at shut-down";
    ASSERT_LE(frames, DemoFrames() + kLoadFrames);
    for (const std::string& name : level.Classes())
    {
        auto it = updates.find(name);
        ASSERT_NE(it, updates.end()) << name << " is in the level but was never updated";
        EXPECT_GT(it->second.updates, 0) << name;
    }

    // Named in the scene, still there in the saved game and updating in
    // every mode (no Flags: the initial ones).
    TiXmlDocument save;
    ASSERT_TRUE(Parse(save, demo.save));
    std::set<std::string> lasting;
    std::vector<const TiXmlElement*> open{save.RootElement()};
    while (!open.empty())
    {
        const TiXmlElement* element = open.back();
        open.pop_back();
        if (element->ValueStr() == "Object" && !element->Attribute("Flags"))
            lasting.insert(Attribute(element, "Name"));
        for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement())
            open.push_back(e);
    }
    for (const auto& object : level.NamedObjectClasses())
    {
        if (!lasting.count(object.first) || !updates.count(object.second))
            continue;
        EXPECT_GE(updates.at(object.second).frames, int(DemoFrames() * kEveryFrameShare))
            << object.second << " (of " << object.first << ") was updated in too few of " << frames << " frames";
    }
}

// After the warm-up the live objects move only by what the generators make
// and lose.
TEST(GameDemo, AfterTheWarmUpTheLiveObjectsStayWithinWhatTheGeneratorsHold)
{
    const DemoRun& demo = PlayDemoOnce();
    ASSERT_TRUE(demo.made);
    const std::map<int, int> counts = LoggedObjectCounts(demo.run.log);
    ASSERT_EQ(size_t(DemoFrames() / 100), counts.size()) << "a live object count every 100 frames";
    if (DemoFrames() <= kWarmUpFrames)
        GTEST_SKIP() << "the play ends before the warm-up does";
    int least = -1, most = -1;
    for (const auto& count : counts)
    {
        if (count.first < kWarmUpFrames)
            continue;
        EXPECT_GT(count.second, 0) << "frame " << count.first;
        least = least < 0 ? count.second : std::min(least, count.second);
        most = std::max(most, count.second);
    }
    EXPECT_LE(most - least, DemoGeneratedMost())
        << "between " << least << " and " << most << " live objects after frame " << kWarmUpFrames;
}

// The first place two saved games part: the nearest named object (or the
// element's path) and the key, attribute or element, that differs.
std::string FirstDifference(const TiXmlElement* a, const TiXmlElement* b, const std::string& object,
                            const std::string& path)
{
    const std::string name = a->Attribute("Name") ? Attribute(a, "Name") : object;
    const std::string here = path + "/" + a->ValueStr();
    const std::string where = name.empty() ? "no named object, at " + here : "object \"" + name + "\" (" + here + ")";
    if (a->ValueStr() != b->ValueStr())
        return where + ", element " + a->ValueStr() + " against " + b->ValueStr();
    const TiXmlAttribute* x = a->FirstAttribute();
    const TiXmlAttribute* y = b->FirstAttribute();
    for (; x && y; x = x->Next(), y = y->Next())
        if (std::string(x->Name()) != y->Name() || std::string(x->Value()) != y->Value())
            return where + ", key " + x->Name() + ": \"" + x->Value() + "\" against " + y->Name() + ": \"" +
                   y->Value() + "\"";
    if (x || y)
        return where + ", key " + (x ? x->Name() : y->Name()) + " in one save only";
    const TiXmlElement* c = a->FirstChildElement();
    const TiXmlElement* d = b->FirstChildElement();
    for (; c && d; c = c->NextSiblingElement(), d = d->NextSiblingElement())
    {
        const std::string found = FirstDifference(c, d, name, here);
        if (!found.empty())
            return found;
    }
    if (c || d)
        return where + ", element " + (c ? c->ValueStr() : d->ValueStr()) + " in one save only";
    const char* s = a->GetText();
    const char* t = b->GetText();
    if (std::string(s ? s : "") != (t ? t : ""))
        return where + ", its text";
    return "";
}

TEST(GameDemo, TwoPlaysSaveTheSameBytes)
{
    const DemoRun& first = PlayDemoOnce();
    const DemoRun second = PlayDemo("second");
    ASSERT_TRUE(first.made && second.made);
    ASSERT_EQ(0, second.run.status) << second.run.errors;
    ASSERT_FALSE(first.save.empty());
    if (first.save == second.save)
        return;
    TiXmlDocument a, b;
    ASSERT_TRUE(Parse(a, first.save) && Parse(b, second.save)) << "a saved game that does not parse";
    const std::string found = FirstDifference(a.RootElement(), b.RootElement(), "", "");
    ADD_FAILURE() << "the saves of " << first.folder << " and " << second.folder << " differ: "
                  << (found.empty() ? "in their layout only" : found);
}

}  // namespace
}  // namespace test
