#pragma once
// The UI host the window fuzz targets run under: recording render and sound
// devices that keep no log (a long input would only fill it), a 1024 x 768
// screen and code page 1251.
#include "plugins/RecordingRenderDevice.h"
#include "plugins/RecordingSoundDevice.h"
#include "ui/UiHost.h"

class FuzzHost : public UiHost
{
public:
    FuzzHost()
    {
        render.SetRecording(false);
        sound.SetRecording(false);
    }
    RenderDevice* GetRenderDevice() override { return &render; }
    SoundDevice* GetSoundDevice() override { return &sound; }
    float GetScreenWidth() override { return 1024.0f; }
    float GetScreenHeight() override { return 768.0f; }
    int GetCodePage() override { return 1251; }

    RecordingRenderDevice render;
    RecordingSoundDevice sound;
};
