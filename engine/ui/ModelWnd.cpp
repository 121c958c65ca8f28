#include "ui/ModelWnd.h"

#include "AnimatedModel.h"
#include "AnimatedModelInstance.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "core/Xml.h"
#include "plugins/RenderDevice.h"
#include "ui/WndTextureRef.h"

IMPLEMENT_RTCLASS(ModelWnd, ImageWnd, nullptr)

namespace {

const int kTextureStageCount = 8;

// The real time the timer last computed; read without advancing it, so a
// draw does not move the clock the frame keeps.
uint32_t RealTimeNow()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->m_realTime : 0;
}

}  // namespace

ModelWnd::ModelWnd() : m_skin(new SkinSelection), m_lastAnimTime(RealTimeNow()) {}

ModelWnd::~ModelWnd()
{
    ReleaseInstance();
}

Object* ModelWnd::Clone()
{
    // A copy would share the render target and the instance: refused.
    QEL_ASSERT(false);
    return nullptr;
}

int ModelWnd::Create(int texture, uint32_t style, const WndRect& rect, int id, int renderTarget)
{
    if (!Wnd::Create(CStr(), style ? style : kModelViewStyle, rect, id))
        return 0;
    HoldImage(texture);
    return m_view.TakeRenderTarget(renderTarget, GetRect());
}

int ModelWnd::Create(const CStr& imageName, uint32_t style, const WndRect& rect, int id, int renderTarget)
{
    SetImageNameOnly(imageName);
    int image = LoadUiTexture(imageName);
    int result = Create(image, style, rect, id, renderTarget);
    ReleaseTextureRef(image);
    return result;
}

bool ModelWnd::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!ImageWnd::ReadFromXmlNode(doc, node))
        return false;
    m_view.ReadFromXmlNode(node, GetRect());
    return true;
}

bool ModelWnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!ImageWnd::SaveToXmlNode(doc, node))
        return false;
    m_view.SaveToXmlNode(node);
    return true;
}

void ModelWnd::ReleaseInstance()
{
    if (!m_instance)
        return;
    m_instance->Release();
    delete m_instance;
    m_instance = nullptr;
}

int ModelWnd::SetModel(AnimatedModel* model)
{
    ReleaseInstance();
    m_model = model;
    if (!model)
        return 1;
    m_instance = new AnimatedModelInstance;
    // Without memory for the instance the window shows no model.
    if (!m_instance)
    {
        m_model = nullptr;
        return 1;
    }
    m_instance->Init(model);
    SetSkin(0);
    return 1;
}

void ModelWnd::SetSkin(uint32_t skin)
{
    if (!m_model)
        return;
    m_skin->skinNumber = skin;
    m_model->SelectSkin(*m_skin);
    m_model->CollectSkinMeshes(*m_skin);
}

int ModelWnd::Draw(const WndDrawContext& ctx)
{
    DrawImageAndPane(ctx, false);
    RenderDevice* device = UiRenderDevice();
    if (!m_model || !m_instance || !device)
        return 1;
    if (!device->BeginRenderToTexture(m_view.GetRenderTarget(), 1))
        return 1;
    device->Clear(3, 0);
    ModelView::SetLight(*device);
    device->PushProjection();
    device->SetProjectionMatrix(ModelView::Projection());
    device->SetViewMatrix(CMatrix::Identity());
    device->SetDeviceStateD(0);
    device->SetDeviceStateC(1);
    device->SetDeviceStateB(2);
    device->SetAlphaTestRef(1);
    device->SetDeviceStateA(0);
    for (int stage = 0; stage < kTextureStageCount; ++stage)
        device->ResetTextureStage(stage);

    // The whole gap since the last draw, however long the window was not
    // drawn; unsigned, so a wrap of the clock still gives the step.
    uint32_t now = RealTimeNow();
    m_instance->Advance(static_cast<int>(now - m_lastAnimTime));
    m_lastAnimTime = now;
    m_model->AnimateInstance(*m_instance, false, &m_skin->meshes);
    m_model->RenderMeshes(m_view.ViewTransform(), m_instance, m_skin->meshes, m_materialSet);

    device->RestoreDeviceStateC();
    device->RestoreDeviceStateD();
    device->PopProjection();
    device->RestoreDeviceStateB();
    device->RestoreDeviceStateA();
    device->EndRenderToTexture();
    m_view.DrawTarget(ctx, GetClientRect(), m_wndColor);
    return 1;
}
