// The level's data files on arbitrary text: the input is read as an
// external-paths file, an object names file and an Affixes file. Paths
// saved and read again must keep their names and point counts; every
// affix and group must sit at its id. Nothing may crash or trip a
// sanitizer.
#include "FuzzSupport.h"
#include "Server/Affix.h"
#include "Server/ExternalPaths.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ResourceManager.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process through abort(), so callers need no return after it and a broken check stops
// the run at the input that caused it.
void Fail(const char* what)
{
    fprintf(stderr, "%s\n", what);
    abort();
}

// The result of the first load is ignored on purpose: whatever was read, even nothing, has to save
// and load again. Equal map sizes alone would not show a renamed path, so each original name is
// then looked up in the reloaded set.
void ReadAsPaths(const std::string& path)
{
    ExternalPaths paths;
    paths.LoadFromFile(path.c_str());
    const std::string& saved = FuzzFile("level_data-paths");
    if (!paths.SaveToFile(saved.c_str()))
        Fail("external paths could not be saved");
    ExternalPaths back;
    if (!back.LoadFromFile(saved.c_str()) || back.GetPaths().size() != paths.GetPaths().size())
        Fail("saved external paths did not read back");
    // Compares point counts only, so coordinates that change in the save go unnoticed here.
    for (const auto& entry : paths.GetPaths())
        if (back.GetPath(entry.first).size() != entry.second.size())
            Fail("a saved external path came back with other points");
    std::remove(saved.c_str());
}

void ReadAsObjectNames(const std::string& path)
{
    ObjContainer container;
    container.LoadObjectNames(path.c_str());
    // Looks up one ordinary name and the empty one; the results don't matter, only that both calls
    // survive whatever table was loaded.
    container.GetFullName(CStr("a"));
    container.GetFullName(CStr());
}

void ReadAsAffixes(const std::string& path)
{
    // Built on the first input and kept for the whole run, since the type tree is the same for
    // every input: CANNON nested in GUN, and a separate type "a".
    static ResourceManager* types = nullptr;
    if (!types)
    {
        const std::string& file = FuzzFile("level_data-types");
        WriteFuzzFile(file, std::string("<ResourceTypes><Type Name=\"GUN\"><Type Name=\"CANNON\"/></Type>"
                                        "<Type Name=\"a\"/></ResourceTypes>"));
        types = new ResourceManager;
        types->LoadResourceTypes(file.c_str());
        std::remove(file.c_str());
    }
    // The global points at the shared types only while this function works and is cleared at the
    // end, so the other readers run without it.
    g_ResourceManager = types;
    AffixManager affixes;
    affixes.Load(path.c_str());
    for (int id = 0; id < affixes.GetAffixCount(); ++id)
        if (!affixes.GetAffix(id) || affixes.GetAffix(id)->m_id != id)
            Fail("an affix is not where its id says");
    for (int id = 0; id < affixes.GetGroupCount(); ++id)
    {
        const AffixGroup* group = affixes.GetGroup(id);
        if (!group || group->m_id != id)
            Fail("an affix group is not where its id says");
        // A result of -1 is accepted as no pick; any other id must resolve to an affix of this
        // manager.
        const int picked = group->PickRandomAffix();
        if (picked != -1 && !affixes.GetAffix(picked))
            Fail("a group picked an affix that does not exist");
    }
    AffixManager::IdList groups;
    // Starts at -1 so that an id below the valid range is queried too, then covers each existing
    // type.
    for (int type = -1; type < types->GetTypeCount(); ++type)
        affixes.GetGroupsForResource(type, groups);
    g_ResourceManager = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& path = FuzzFile("level_data");
    WriteFuzzFile(path, data, size);
    ReadAsPaths(path);
    ReadAsObjectNames(path);
    ReadAsAffixes(path);
    std::remove(path.c_str());
    return 0;
}
