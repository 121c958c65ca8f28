/*
 * Lets windows show 3D models by rendering them into a square texture and drawing that texture,
 * cropped, over the client area. ModelView keeps the target's reference and the scale, rotation
 * and translation; ModelViewWnd adds creation and layout reading and saving. A derived Draw calls
 * BeginTargetDraw and stops on null. Otherwise it sets the model states, pushes its projection,
 * renders, restores the states and calls EndTargetDraw, in that order.
 */
#include "ui/ModelView.h"

#include "core/Assert.h"
#include "core/Serialization.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "plugins/RenderDevice.h"
#include "ui/GfxServer.h"
#include "ui/WndTextureRef.h"

#include <cmath>

namespace {

const int kMinTargetSide = 32;
const int kMaxTargetSide = 512;
const int kTextureStageCount = 8;

// The nearest integer, kept within a range where the side no longer
// changes, so that no float overflows the conversion.
int RoundedExtent(float value)
{
    // Written as a negation so that NaN also gives 0, as zero and negative sizes do.
    if (!(value > 0.0f))
        return 0;
    if (value > 4096.0f)
        return 4096;
    return static_cast<int>(std::lround(value));
}

}  // namespace

int RenderTargetSizeForRect(const WndRect& rect)
{
    int w = RoundedExtent(rect.width), h = RoundedExtent(rect.height);
    int larger = w > h ? w : h;
    int side = kMinTargetSide;
    // Doubles until the side exceeds the larger extent: 200 by 100 gives 256, exactly 256 gives
    // 512, and 1000 stops at the 512 limit.
    while (side <= larger && side < kMaxTargetSide)
        side *= 2;
    return side;
}

int CreateRenderTarget(int side)
{
    RenderDevice* device = UiRenderDevice();
    if (!device)
        return -1;
    int id = device->CreateRenderTexture("", side, side, 0);
    // Folds every failure into -1, the value that stands for no target.
    return id < 0 ? -1 : id;
}

ModelView::~ModelView()
{
    ReleaseTextureRef(m_renderTarget);
}

int ModelView::TakeRenderTarget(int renderTarget, const WndRect& rect)
{
    if (renderTarget >= 0)
        return SetRenderTarget(renderTarget);
    ReleaseTextureRef(m_renderTarget);
    m_renderTarget = CreateRenderTarget(RenderTargetSizeForRect(rect));
    // After a failed creation m_renderTarget is -1, and DrawTarget then draws nothing.
    return m_renderTarget >= 0 ? 1 : 0;
}

int ModelView::SetRenderTarget(int id)
{
    // The new reference first: the id given may be the one held.
    AddTextureRef(id);
    ReleaseTextureRef(m_renderTarget);
    m_renderTarget = id < 0 ? -1 : id;
    return 1;
}

void ModelView::ReadFromXmlNode(XmlNode* node, const WndRect& rect)
{
    // Written as (asin of m[1][2], then the two others): the matrix takes
    // the first two swapped.
    CVector angles(0, 0, 0);
    XmlGetAttributeVector(node, "ModelRotation", angles);
    CMatrix rotation;
    // An attribute of (10, 20, 30) is passed on as 20, 10, 30. SaveToXmlNode makes the same swap,
    // so the two must change together.
    MatrixFromEulerAngles(rotation, angles.y, angles.x, angles.z);
    m_modelRotation.FromMatrix(rotation);
    XmlGetAttributeVector(node, "ModelTranslation", m_modelTranslation);
    XmlGetAttributeVector(node, "ModelScale", m_modelScale);

    // A window read from a layout always gets a target of its own, sized
    // for the rectangle it was read with.
    int target = CreateRenderTarget(RenderTargetSizeForRect(rect));
    ReleaseTextureRef(m_renderTarget);
    m_renderTarget = target;
}

void ModelView::SaveToXmlNode(XmlNode* node) const
{
    CMatrix rotation;
    rotation.SetFromQuaternionAndPosition(m_modelRotation, CVector(0, 0, 0));
    float first = 0, second = 0, third = 0;
    rotation.GetEulerAngles(first, second, third);
    CStr text;
    // Angles that come back as first 20, second 10 and third 30 are written as (10, 20, 30), the
    // order ReadFromXmlNode expects.
    VectorToStr(text, CVector(second, first, third));
    node->SetAttribute("ModelRotation", text.c_str());
    VectorToStr(text, m_modelTranslation);
    node->SetAttribute("ModelTranslation", text.c_str());
    VectorToStr(text, m_modelScale);
    node->SetAttribute("ModelScale", text.c_str());
}

CMatrix ModelView::ViewTransform() const
{
    CMatrix r;
    r.SetFromQuaternionAndPosition(m_modelRotation, CVector(0, 0, 0));
    // Negating x and z is the half turn about y. With scale 1, no rotation and translation (0, 0,
    // 10), the point (1, 2, 3) becomes (-1, 2, 7).
    const float scale[3] = {-m_modelScale.x, m_modelScale.y, -m_modelScale.z};
    CMatrix w;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            w.m[i][j] = scale[i] * r.m[i][j];
        w.m[i][3] = 0.0f;
    }
    w.m[3][0] = m_modelTranslation.x;
    w.m[3][1] = m_modelTranslation.y;
    w.m[3][2] = m_modelTranslation.z;
    w.m[3][3] = 1.0f;
    return w;
}

CMatrix ModelView::Projection()
{
    CMatrix p;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            p.m[i][j] = 0.0f;
    // 1 / tan(pi / 8); 1.001001 is 1000 / 999.
    p.m[0][0] = p.m[1][1] = 2.4142137f;
    // Maps depth to 0 through 1. At z = 1 it is (1.001001 - 1.001001) / 1 = 0; at z = 1000 it is
    // (1001.001 - 1.001001) / 1000, about 1. The 1 in m[2][3] supplies z as the divisor.
    p.m[2][2] = 1.001001f;
    p.m[2][3] = 1.0f;
    p.m[3][2] = -1.001001f;
    return p;
}

RenderLight ModelView::Light()
{
    // The empty braces zero the fields that are not set below.
    RenderLight light = {};
    light.type = 2;
    light.position = CVector(-1, -1, -1);
    light.direction = CVector(-1, -1, -1);
    light.range = 1000.0f;
    return light;
}

void ModelView::SetLight(RenderDevice& device)
{
    device.SetLight(0, Light());
    device.EnableLighting(true, 0);
    device.EnableLight(0, true);
}

void ModelView::SetModelStates(RenderDevice& device)
{
    // The identity is right here because the view transform is already multiplied into the matrix
    // given to each model.
    device.SetViewMatrix(CMatrix::Identity());
    device.SetDeviceStateD(0);
    device.SetDeviceStateC(1);
    device.SetDeviceStateB(2);
    device.SetAlphaTestRef(1);
    device.SetDeviceStateA(0);
    for (int stage = 0; stage < kTextureStageCount; ++stage)
        device.ResetTextureStage(stage);
}

void ModelView::RestoreModelStates(RenderDevice& device)
{
    device.RestoreDeviceStateC();
    device.RestoreDeviceStateD();
    // Pops a projection that SetModelStates does not push. The caller must have pushed one in
    // between, or the stack goes out of balance.
    device.PopProjection();
    device.RestoreDeviceStateB();
    device.RestoreDeviceStateA();
}

void ModelView::DrawTarget(const WndDrawContext& ctx, const WndRect& client, uint32_t colour) const
{
    if (m_renderTarget < 0 || !g_GfxServer)
        return;
    float w = client.width, h = client.height;
    // Crops the square texture so that the picture is not stretched. A 400 by 200 client gives dv
    // = (1 - 0.5) / 2 = 0.25, so v runs from 0.25 to 0.75 across the full u range. The h > 0 test
    // keeps an empty rectangle from dividing by zero.
    float du = 0.0f, dv = 0.0f;
    if (w > h)
        dv = (1.0f - h / w) / 2.0f;
    else if (h > 0.0f)
        du = (1.0f - w / h) / 2.0f;
    g_GfxServer->DrawTextureUV(ctx, client, colour, m_renderTarget, du, dv, 1.0f - du, 1.0f - dv);
}

Object* ModelViewWnd::Clone()
{
    // A copy would share the render target and whatever the view holds for
    // it to show: refused.
    QEL_ASSERT(false);
    return nullptr;
}

int ModelViewWnd::Create(int texture, uint32_t style, const WndRect& rect, int id, int renderTarget)
{
    if (!Wnd::Create(CStr(), style ? style : kModelViewStyle, rect, id))
        return 0;
    HoldImage(texture);
    // A 0 from here means that only the render target is missing; the window and its image already
    // exist.
    return m_view.TakeRenderTarget(renderTarget, GetRect());
}

int ModelViewWnd::Create(const CStr& imageName, uint32_t style, const WndRect& rect, int id, int renderTarget)
{
    SetImageNameOnly(imageName);
    int image = LoadUiTexture(imageName);
    int result = Create(image, style, rect, id, renderTarget);
    // Gives back the loader's reference. It has to wait until Create is done, since the window
    // takes its own reference there; if Create failed early, this still lets the image go.
    ReleaseTextureRef(image);
    return result;
}

bool ModelViewWnd::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!ImageWnd::ReadFromXmlNode(doc, node))
        return false;
    // Comes after the base has read its attributes, because the target is sized from the window's
    // rectangle.
    m_view.ReadFromXmlNode(node, GetRect());
    return true;
}

RenderDevice* ModelViewWnd::BeginTargetDraw(const WndDrawContext& ctx, bool anything)
{
    // Drawn before the checks, so a window with no models or no device still shows its image and
    // pane.
    DrawImageAndPane(ctx, false);
    RenderDevice* device = UiRenderDevice();
    if (!anything || !device)
        return nullptr;
    // Null from here means no render was begun, so EndTargetDraw must not be called; after a
    // device is returned, it must be.
    if (!device->BeginRenderToTexture(m_view.GetRenderTarget(), 1))
        return nullptr;
    device->Clear(3, 0);
    return device;
}

void ModelViewWnd::EndTargetDraw(const WndDrawContext& ctx, RenderDevice& device)
{
    // The render has to end before the target can be drawn from as a texture.
    device.EndRenderToTexture();
    m_view.DrawTarget(ctx, GetClientRect(), m_wndColor);
}

bool ModelViewWnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!ImageWnd::SaveToXmlNode(doc, node))
        return false;
    m_view.SaveToXmlNode(node);
    return true;
}
