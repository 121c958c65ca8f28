/*
 * Moves three quality settings between a plain record and the client's console variables. Reads
 * take typed values; Write and Reset both send text through one helper.
 */
#include "app/QualitySettings.h"
#include "app/AppLookups.h"

#include "core/NumberText.h"

using applookup::TheClient;

namespace {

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
    // Without a client the record keeps the values it had.
    Client* client = TheClient();
    if (!client)
        return;
    shadows = client->dsShadows.GetBool();
    viewDistanceDivider = client->lsViewDistanceDivider.GetFloat();
    nPatchLevel = client->NPatchLevel.GetFloat();
}

void QualitySettings::Write() const
{
    // Console variables are read back in the C locale, so they are written
    // in it too.
    char divider[64];
    char nPatch[64];
    // A divider of 1.5 is written as "1.50"; further decimals are lost, so a later Read may differ
    // slightly.
    FormatFixed(divider, sizeof divider, viewDistanceDivider, 2);
    FormatFixed(nPatch, sizeof nPatch, nPatchLevel, 2);
    WriteAll(shadows ? "1" : "0", divider, nPatch);
}

void QualitySettings::Reset() { WriteAll("1", "1.00", "0.00"); }
