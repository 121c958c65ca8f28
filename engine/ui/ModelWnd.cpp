#include "ui/ModelWnd.h"

#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/RenderDevice.h"

IMPLEMENT_RTCLASS(ModelWnd, ImageWnd, nullptr)

namespace {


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
    RenderDevice* device = BeginTargetDraw(ctx, m_model && m_instance);
    if (!device)
        return 1;
    ModelView::SetLight(*device);
    device->PushProjection();
    device->SetProjectionMatrix(ModelView::Projection());
    ModelView::SetModelStates(*device);

    // The whole gap since the last draw, however long the window was not
    // drawn; unsigned, so a wrap of the clock still gives the step.
    uint32_t now = RealTimeNow();
    m_instance->Advance(static_cast<int>(now - m_lastAnimTime));
    m_lastAnimTime = now;
    m_model->AnimateInstance(*m_instance, false, &m_skin->meshes);
    m_model->RenderMeshes(m_view.ViewTransform(), m_instance, m_skin->meshes, m_materialSet);

    ModelView::RestoreModelStates(*device);
    EndTargetDraw(ctx, *device);
    return 1;
}
