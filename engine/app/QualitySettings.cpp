#include "app/QualitySettings.h"

#include "core/Client.h"
#include "core/Kernel.h"

#include <cstdio>

namespace {

Client* TheClient() { return g_Kernel ? g_Kernel->GetClient() : nullptr; }

void WriteAll(const char* shadows, const char* divider, const char* nPatch)
{
    Client* client = TheClient();
    if (!client)
        return;
    client->dsShadows.SetFromString(shadows, false);
    client->lsViewDistanceDivider.SetFromString(divider, false);
    client->NPatchLevel.SetFromString(nPatch, false);
}

}  // namespace

void QualitySettings::Read()
{
    Client* client = TheClient();
    if (!client)
        return;
    shadows = client->dsShadows.GetBool();
    viewDistanceDivider = client->lsViewDistanceDivider.GetFloat();
    nPatchLevel = client->NPatchLevel.GetFloat();
}

void QualitySettings::Write() const
{
    char divider[64];
    char nPatch[64];
    snprintf(divider, sizeof divider, "%.2f", viewDistanceDivider);
    snprintf(nPatch, sizeof nPatch, "%.2f", nPatchLevel);
    WriteAll(shadows ? "1" : "0", divider, nPatch);
}

void QualitySettings::Reset() { WriteAll("1", "1.00", "0.00"); }
