/*
 * Draws several posed models into one render target and shows that target in the window. Index i
 * means the same model in each of the five lists, so AddModel grows them together and Clear
 * empties them together. Instances and skin selections are freed here; the models are only
 * borrowed.
 */
#include "ui/ModelArrayWnd.h"

#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "plugins/RenderDevice.h"

#include <new>

IMPLEMENT_RTCLASS(ModelArrayWnd, ImageWnd, nullptr)

ModelArrayWnd::ModelArrayWnd() {}

ModelArrayWnd::~ModelArrayWnd()
{
    Clear();
}

bool ModelArrayWnd::AddModel(AnimatedModel* model, const CMatrix& placement)
{
    if (!model)
        return false;
    // Everything the entry needs is made before any list grows, so a
    // failure leaves the five lists as they were.
    AnimatedModelInstance* instance = new AnimatedModelInstance;
    SkinSelection* skin = new (std::nothrow) SkinSelection;
    if (!instance || !skin)
    {
        // Deleting null does nothing, so one branch covers either allocation failing.
        delete instance;
        delete skin;
        return false;
    }
    instance->Init(model);
    instance->SetAction(0);
    // Draw does not advance the instance, so this pose is the one shown.
    model->AnimateInstance(*instance, false, nullptr);
    m_models.push_back(model);
    m_instances.push_back(instance);
    m_modelPlacements.push_back(placement);
    m_skins.push_back(skin);
    // Must follow the pushes to m_models and m_skins: for the first model the size is 1, and index
    // 0 has to exist in both.
    SetModelSkin(m_models.size() - 1, 0);
    m_materialSets.push_back(0);
    return true;
}

void ModelArrayWnd::SetModelSkin(size_t index, uint32_t skin)
{
    if (index >= m_models.size())
        return;
    SkinSelection& selection = *m_skins[index];
    // Set first, because the two calls below receive only the selection. The meshes gathered there
    // are what Draw renders.
    selection.skinNumber = skin;
    m_models[index]->SelectSkin(selection);
    m_models[index]->CollectSkinMeshes(selection);
}

// Leaves dangling pointers in both lists, so the caller has to empty them at once, as Clear does.
void ModelArrayWnd::ReleaseInstances()
{
    for (AnimatedModelInstance* instance : m_instances)
    {
        instance->Release();
        delete instance;
    }
    for (SkinSelection* skin : m_skins)
        delete skin;
}

void ModelArrayWnd::Clear()
{
    ReleaseInstances();
    // Swapping with a temporary gives up the storage as well as the elements.
    Vector<AnimatedModel*>().swap(m_models);
    Vector<AnimatedModelInstance*>().swap(m_instances);
    Vector<CMatrix>().swap(m_modelPlacements);
    Vector<SkinSelection*>().swap(m_skins);
    Vector<int>().swap(m_materialSets);
}

const AnimatedModelInstance* ModelArrayWnd::GetInstance(size_t index) const
{
    return index < m_instances.size() ? m_instances[index] : nullptr;
}

const SkinSelection* ModelArrayWnd::GetSkin(size_t index) const
{
    return index < m_skins.size() ? m_skins[index] : nullptr;
}

int ModelArrayWnd::Draw(const WndDrawContext& ctx)
{
    RenderDevice* device = BeginTargetDraw(ctx, !m_models.empty());
    if (!device)
        return 1;
    ModelView::SetModelStates(*device);
    // Paired with the pop inside RestoreModelStates, and done before the projection is replaced.
    device->PushProjection();
    device->SetProjectionMatrix(ModelView::Projection());
    // One view serves all the models. Translations sit in row 3, so placement * view applies the
    // placement first.
    CMatrix view = m_view.ViewTransform();
    ModelView::SetLight(*device);

    for (size_t i = 0; i < m_models.size(); ++i)
        m_models[i]->RenderMeshes(m_modelPlacements[i] * view, m_instances[i], m_skins[i]->meshes,
                                  m_materialSets[i]);

    ModelView::RestoreModelStates(*device);
    EndTargetDraw(ctx, *device);
    return 1;
}
