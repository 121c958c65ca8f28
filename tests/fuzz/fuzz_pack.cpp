// Archive directories and entries from arbitrary bytes, mapped and read.
#include "FuzzSupport.h"
#include "file/PackFile.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& path = FuzzFile("pack");
    WriteFuzzFile(path, data, size);
    for (bool mapping : {false, true})
    {
        PackFile* pack = new PackFile(mapping);
        pack->AddRef();
        if (pack->Open(path.c_str()) == 0)
        {
            std::vector<CStr> names;
            pack->GetEntryNames(names);
            for (const CStr& name : names)
            {
                const unsigned char* bytes = nullptr;
                uint32_t n = 0;
                int buffer = pack->ReadEntry(name, bytes, n);
                if (buffer && n)
                {
                    // Touch every byte handed out: it must lie in memory we own.
                    volatile unsigned sum = 0;
                    for (uint32_t i = 0; i < n; ++i)
                        sum += bytes[i];
                }
                pack->FreeBuffer(buffer);
            }
        }
        pack->Release();
    }
    return 0;
}
