#pragma once
// ModelArrayWnd: a model-view window that shows several animated models,
// each with an instance of its own, a placement, a skin and a material set.
// The models are posed once, when they are added, and stand still.
//
// Lifetime: the models are not owned and must outlive their entries; the
// instances are the window's and live exactly as long as their entries.
// The five per-model lists always have the same length. The window cannot
// be cloned (Clone asserts and answers null).

#include "ui/ModelView.h"

class AnimatedModel;
class AnimatedModelInstance;
struct SkinSelection;

class ModelArrayWnd : public ModelViewWnd
{
public:
    DECLARE_RTCLASS(ModelArrayWnd)

    ModelArrayWnd();
    ModelArrayWnd(const ModelArrayWnd&) = delete;
    ModelArrayWnd& operator=(const ModelArrayWnd&) = delete;
    ~ModelArrayWnd() override;

    int Draw(const WndDrawContext& ctx) override;

    // A new entry: an instance bound to the model on action 0, posed once,
    // the placement, skin 0 and material set 0. false, adding nothing, for
    // a null model.
    bool AddModel(AnimatedModel* model, const CMatrix& placement);
    // Skin number of entry index, filled in by its model; nothing for an
    // index outside the entries.
    void SetModelSkin(size_t index, uint32_t skin);
    // Frees every entry and instance; the render target and the view stay.
    void Clear();

    size_t GetModelCount() const { return m_models.size(); }
    const AnimatedModelInstance* GetInstance(size_t index) const;
    const SkinSelection* GetSkin(size_t index) const;

private:
    void ReleaseInstances();

    Vector<AnimatedModel*> m_models;
    Vector<AnimatedModelInstance*> m_instances;
    Vector<CMatrix> m_modelPlacements;
    Vector<SkinSelection*> m_skins;
    Vector<int> m_materialSets;
};
