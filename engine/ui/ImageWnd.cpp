/*
 * Draws a texture over the client rectangle with a themed pane on top, and keeps the texture's
 * device references balanced. A texture arrives by file name through LoadImage or as an existing
 * id through HoldImage; both give back the previous reference and store the new id in
 * m_imageTexture, which Draw hands to the graphics server. XML keeps the name, not the id.
 */
#include "ui/ImageWnd.h"

#include "core/Xml.h"
#include "core/XmlFile.h"
#include "ui/GfxServer.h"
#include "ui/WndTextureRef.h"

IMPLEMENT_RTCLASS(ImageWnd, Wnd, nullptr)

namespace {

const uint32_t kImageStyle = WS_VISIBLE | WS_NO_PANE;
const int kImageId = 4;
// The device's texture-coordinate options of both axes, and "clamp".
const int kTextureOptionU = 3;
const int kTextureOptionV = 4;
const float kClamp = 3.0f;

}  // namespace

ImageWnd::ImageWnd()
{
    m_paneFlags = 0;
}

ImageWnd::ImageWnd(const ImageWnd& other)
    : Wnd(other), m_imageName(other.m_imageName), m_imageTexture(other.m_imageTexture)
{
    // The copied id now has two holders and each destructor releases it once; without this
    // reference the first window destroyed would give back the one the other relies on.
    AddTextureRef(m_imageTexture);
}

ImageWnd::~ImageWnd()
{
    ReleaseTextureRef(m_imageTexture);
}

Object* ImageWnd::Clone()
{
    return new ImageWnd(*this);
}

void ImageWnd::LoadImage(const CStr& imageName)
{
    ReleaseTextureRef(m_imageTexture);
    // No AddTextureRef follows, unlike in HoldImage: the id returned here is taken as already
    // carrying the window's one reference.
    m_imageTexture = LoadUiTexture(imageName);
    RenderDevice* device = UiRenderDevice();
    if (m_imageTexture >= 0 && device)
    {
        device->SetTextureState(m_imageTexture, kTextureOptionU, kClamp);
        device->SetTextureState(m_imageTexture, kTextureOptionV, kClamp);
    }
}

int ImageWnd::Create(const WndRect& rect, int texture)
{
    if (!Wnd::Create(CStr(), kImageStyle, rect, kImageId))
        return 0;
    HoldImage(texture);
    return 1;
}

int ImageWnd::Create(const WndRect& rect, const CStr& imageName)
{
    if (!Wnd::Create(CStr(), kImageStyle, rect, kImageId))
        return 0;
    m_imageName = imageName;
    LoadImage(imageName);
    return 1;
}

bool ImageWnd::SetImage(const CStr& imageName)
{
    m_imageName = imageName;
    LoadImage(imageName);
    return m_imageTexture >= 0;
}

bool ImageWnd::SetImage(int texture)
{
    m_imageName = "";
    HoldImage(texture);
    return m_imageTexture >= 0;
}

bool ImageWnd::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    bool ok = Wnd::ReadFromXmlNode(doc, node);
    // A missing or empty name leaves the current texture alone. A failed load does not change the
    // result, which is the base read's.
    if (XmlGetAttributeString(m_imageName, node, "image") && !m_imageName.empty())
        LoadImage(m_imageName);
    return ok;
}

bool ImageWnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Wnd::SaveToXmlNode(doc, node))
        return false;
    node->SetAttribute("image", m_imageName.c_str());
    return true;
}

void ImageWnd::HoldImage(int texture)
{
    // Adding before releasing keeps the count above zero when the id is the one already held.
    AddTextureRef(texture);
    ReleaseTextureRef(m_imageTexture);
    m_imageTexture = texture < 0 ? -1 : texture;
}

int ImageWnd::Draw(const WndDrawContext& ctx)
{
    DrawImageAndPane(ctx, true);
    return 1;
}

void ImageWnd::DrawImageAndPane(const WndDrawContext& ctx, bool withoutImage)
{
    if (!g_GfxServer)
        return;
    if (withoutImage || m_imageTexture >= 0)
        g_GfxServer->DrawTexture(ctx, GetClientRect(), m_wndColor, m_imageTexture);
    if (m_paneFlags)
    {
        // The pane spans the whole window, whereas the texture fills just the client rectangle.
        uint32_t colour = IsDrawnDisabled() ? 3u : m_wndColor;
        g_GfxServer->DrawPane(ctx, WndRect(0, 0, m_org.width, m_org.height), colour, m_paneFlags, m_paneName,
                              m_paneState);
    }
}
