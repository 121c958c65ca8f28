// The prototype loader on arbitrary text: the input is written as
// "proto.xml" into a folder of its own (so a "Folder" "File" of that name
// includes the file itself) and loaded and refreshed with the test classes.
// Every info must sit at its id under its own name. Nothing may crash or
// trip a sanitizer.
#include "../Server/PrototypeTestSupport.h"
#include "FuzzSupport.h"
#include "Server/Objects/Base/PrototypeManager.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static bool registered = false;
    if (!registered)
    {
        test::RegisterTestPrototypeClasses();
        PrototypeManager::SetInfoFactory(test::CreateTestInfo);
        registered = true;
    }
    // Lower case throughout: the folder of an including file is taken in
    // lower case.
    const std::string& folder = FuzzFile("prototypes");
    mkdir(folder.c_str(), 0700);
    std::string path = folder + "/proto.xml";
    WriteFuzzFile(path, data, size);

    PrototypeManager manager;
    manager.LoadPrototypes(path.c_str());
    manager.RefreshPrototypes(path.c_str());
    for (int id = 0; id < manager.GetPrototypeCount(); ++id)
    {
        PrototypeInfo* info = manager.GetPrototypeInfo(id);
        if (!info || info->m_prototypeId != id || manager.GetPrototypeId(info->m_name) != id)
        {
            fprintf(stderr, "prototype %d is not where its id says\n", id);
            abort();
        }
        manager.GetDisplayName(id);
    }
    std::remove(path.c_str());
    rmdir(folder.c_str());
    return 0;
}
