// The services a game and the level loader call between frames: the
// loading screen, the camera and cinematic state of a saved game, music by
// name, the corner picture.
#include "app/Application.h"
#include "app/AppLookups.h"

#include "Cinematic/Cinematic.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "plugins/SoundDevice.h"
#include "scene/servers/MusicServer.h"
#include "ui/GfxServer.h"
#include "ui/WndRect.h"

using applookup::kWhite;

namespace {

const uint32_t kTextColour = 0xFFF5E6BDu;
const char kFont[] = "SM_TimesNormal";

}  // namespace

// Draws one whole frame by itself: it opens the scene, lays pictures and texts over each other in
// call order, then closes and presents it. Returns false without a device, otherwise what Present
// returns. The percent is not clamped, so the caller keeps it within 0 to 100.
bool Application::DrawLoadingScreen(int percent, const char* text)
{
    RenderDevice* device = m_renderDevice;
    if (!device)
        return false;
    device->BeginScene();
    device->Clear(RENDER_CLEAR_COLOUR, 0);
    // Textured and blended: the texture's colour times the vertex colour.
    device->SetTextureStageOp(0, 1, 1);
    device->SetTextureStageOp(0, 2, 0);
    device->SetBlendMode(1, 0);
    const LoadingPictures& pictures = m_loadingPictures;
    auto picture = [&](int handle, float x0, float y0, float x1, float y1) {
        if (handle < 0)
            return;
        device->SetTexture(0, handle, -1.0);
        DrawTexturedRect(x0, y0, 0.0f, 0.0f, x1, y1, 1.0f, 1.0f, kWhite);
    };
    picture(pictures.background, 0, 0, 1024, 768);
    // The loading screen's own frame picture wins; the shared fallback is used only while that
    // handle is negative.
    picture(m_loadingScreen.framePicture >= 0 ? m_loadingScreen.framePicture : pictures.fallbackFrame, 110, 87, 909,
            624);
    Client* client = g_Kernel->GetClient();
    // This alpha reference is for the bar alone: it comes from the client's setting, or is 8
    // without a client, and goes back to 0 before the next picture.
    device->SetAlphaTestRef(client ? client->alphaTestInterface.GetInt() : 8);
    device->SetTexture(0, pictures.progressBar, -1.0);
    // Width and texture coordinate grow together, so the bar is uncovered and not stretched: 50
    // percent ends at x 526 with u 0.5, 100 percent at x 760 with u 1.
    DrawTexturedRect(292, 686, 0, 0, 292 + 4.68f * percent, 717, percent * 0.01f, 1, kWhite);
    device->SetAlphaTestRef(0);
    picture(pictures.corner, 74, 48, 367, 341);
    if (text)
    {
        SelectUIFontDefault(kFont, 15);
        DrawText(526, 701.5f, kWhite, text, 1, -1);
    }
    const CStr& caption = m_loadingScreen.caption;
    SelectUIFontDefault(kFont, 17);
    // Without a caption the level's file name stands in; with no client either, the empty caption
    // is drawn.
    DrawText(125, 410, kTextColour, caption.empty() && client ? client->levFileName.GetText() : caption, 0, -1);
    if (!m_loadingScreen.subtitle.empty())
    {
        SelectUIFontDefault(kFont, 20);
        DrawText(125, 440, kTextColour, m_loadingScreen.subtitle, 0, -1);
    }
    // DrawTextBox takes no colour, so the colour travels in the text: the prefix becomes
    // "@fff5e6bd".
    if (!m_loadingScreen.hint.empty())
        DrawTextBox(125, 490, 450, 110, StrFormat("@%x", kTextColour) + m_loadingScreen.hint);
    device->EndScene();
    return device->Present();
}

void Application::DrawTextBox(float x, float y, float width, float height, const CStr& text)
{
    if (!g_GfxServer)
        return;
    WndDrawContext context;
    // One rectangle serves as window, client area and both clips, so layout and clipping share the
    // box's edges.
    context.screenRect = WndRect(x, y, width, height);
    context.clipRect = context.screenRect;
    context.screenClientRect = context.screenRect;
    context.clientClipRect = context.screenRect;
    const float offset[2] = {0.0f, 0.0f};
    g_GfxServer->DrawText(context, offset, text, -1, 2, 0);
}

// Writes two children under node, "Camera" and "Cinematic", which LoadState finds by the same
// names. A null document or node writes nothing.
void Application::SaveState(XmlDocument* xml, XmlNode* node)
{
    if (!xml || !node)
        return;
    ref_ptr<XmlNode> camera(xml->CreateNode(XML_NODE_ELEMENT, "Camera"));
    if (camera && node->AppendChild(camera.get()))
    {
        m_camera.SaveToXml(camera.get());
        camera->SetAttribute("FovX", StrFormat("%.3f", m_camera.FovX).c_str());
        camera->SetAttribute("FovY", StrFormat("%.3f", m_camera.FovY).c_str());
    }
    ref_ptr<XmlNode> cinematic(xml->CreateNode(XML_NODE_ELEMENT, "Cinematic"));
    // The element is appended before m_cinematic is tested, so without a cinematic it is still
    // there, but empty.
    if (cinematic && node->AppendChild(cinematic.get()) && m_cinematic)
        m_cinematic->WriteStateToXml(cinematic.get());
}

void Application::LoadState(XmlDocument* xml, XmlNode* node)
{
    if (!xml || !node)
        return;
    // An empty node that FirstChild fills with the child it finds; the same one serves both
    // searches.
    ref_ptr<XmlNode> child(xml->CreateNode(XML_NODE_NONE, ""));
    if (child && node->FirstChild(child.get(), "Camera"))
    {
        m_camera.LoadFromXml(child.get());
        // A missing attribute leaves the current angle as it is.
        if (const char* fovX = child->GetAttribute("FovX"))
            ScanFloat(fovX, m_camera.FovX);
        if (const char* fovY = child->GetAttribute("FovY"))
            ScanFloat(fovY, m_camera.FovY);
    }
    if (child && node->FirstChild(child.get(), "Cinematic") && m_cinematic)
        m_cinematic->ReadStateFromXml(child.get());
}

bool Application::PlayMusic(const char* name, int a, int b)
{
    ResourceServer* music = m_servers.music;
    // A missing server, a null name and an unknown name all end as a negative id, so one test
    // covers the three.
    int id = music && name ? music->GetItemByName(name, false) : -1;
    if (id < 0)
    {
        Client* client = g_Kernel->GetClient();
        // With music switched off the failure stays out of the log; the result is false either
        // way.
        if (client && client->mus_Enable.GetBool())
            KLOG(LOG_LEVEL_ERROR, CStr("Error: invalid music name: '") + (name ? name : "") + "'");
        return false;
    }
    MusicPlayParams params;
    // Only the low byte of a and b is kept, so 256 would arrive as 0.
    params.flagA = static_cast<uint8_t>(a);
    params.flagB = static_cast<uint8_t>(b);
    params.result = -1;
    music->RenderItem(id, &params);
    return true;
}

void Application::StopMusic()
{
    Client* client = g_Kernel->GetClient();
    if (client && client->mus_Enable.GetBool() && m_sound)
        m_sound->StopMusic(0);
}

int Application::DrawCornerPicture()
{
    RenderDevice* device = m_renderDevice;
    if (!device)
        return 0;
    // These three states are set for this picture and restored right after it, so that later
    // drawing does not inherit them.
    device->SetDeviceStateC(0);
    device->SetDeviceStateE(0);
    device->SetDeviceStateA(0);
    device->SetTexture(0, m_loadingPictures.cornerPicture, -1.0);
    DrawTexturedRect(924, 0, 0, 0, 1024, 100, 1, 1, 0x80FFFFFFu);
    device->RestoreDeviceStateA();
    device->RestoreDeviceStateC();
    device->RestoreDeviceStateE();
    return 1;
}
