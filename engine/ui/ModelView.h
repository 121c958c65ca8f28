#pragma once
// ModelView: what the model-view windows (SgNodeArrayWnd, ModelArrayWnd,
// ModelWnd) share: their square render target, the view transform built
// from scale, translation and rotation, the fixed camera, projection and
// light they draw with, and the final drawing of the target cropped to the
// window's shape. ModelViewWnd is the window part they share: creation,
// the layout attributes, the render target and the refusal to be cloned.
//
// Ownership: while m_renderTarget is not negative the frame holds one
// device reference on it and gives it back when it is replaced or
// destroyed. The frame is not copyable: a window that holds one cannot be
// cloned.
//
// The view members change only when the window is read from a layout.

#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/Quaternion.h"
#include "ui/ImageWnd.h"
#include "ui/WndRect.h"

#include <cstdint>

class RenderDevice;
class XmlNode;
struct RenderLight;

// The side of the square render target for a window of that size: the
// smallest power of two above the larger of the rounded width and height,
// at least 32 and at most 512.
int RenderTargetSizeForRect(const WndRect& rect);
// A new square render target of the UI device with one reference; negative
// when it cannot be made.
int CreateRenderTarget(int side);

// The style a model-view window is created with when it is given none:
// visible, transparent to the mouse, no pane.
const uint32_t kModelViewStyle = 0x340;

class ModelView
{
public:
    ModelView() = default;
    ~ModelView();
    ModelView(const ModelView&) = delete;
    ModelView& operator=(const ModelView&) = delete;

    // The end of every Create: a render target id that is not negative is
    // held with one more reference (answers 1); otherwise the frame makes
    // its own for the rectangle and answers whether it was made.
    int TakeRenderTarget(int renderTarget, const WndRect& rect);
    // Holds id in place of the current target. Answers 1.
    int SetRenderTarget(int id);
    int GetRenderTarget() const { return m_renderTarget; }

    // The view attributes (ModelRotation, ModelTranslation, ModelScale),
    // then always a new render target sized for rect in place of the old.
    void ReadFromXmlNode(XmlNode* node, const WndRect& rect);
    void SaveToXmlNode(XmlNode* node) const;

    // W: rows 0-2 the rotation's rows times -sx, sy and -sz, row 3 the
    // translation. A point is scaled, turned half a turn about y, rotated
    // and moved.
    CMatrix ViewTransform() const;
    // 45 degrees, square aspect, near plane 1 and far plane 1000.
    static CMatrix Projection();
    // Kind 2, position and direction (-1, -1, -1), range 1000.
    static RenderLight Light();
    // Light 0 from Light(), lighting on, light 0 enabled.
    static void SetLight(RenderDevice& device);
    // The states a model is drawn into the target with: view matrix the
    // identity, states D 0, C 1 and B 2, alpha reference 1, state A 0 and
    // every texture stage reset.
    static void SetModelStates(RenderDevice& device);
    // Gives back, in the order the device expects, what SetModelStates set
    // and the projection pushed before it: C, D, the projection, B, A.
    static void RestoreModelStates(RenderDevice& device);

    // The render target over the client rectangle, cropped evenly on two
    // sides to the rectangle's shape; nothing without a target.
    void DrawTarget(const WndDrawContext& ctx, const WndRect& client, uint32_t colour) const;

    int m_renderTarget = -1;
    CVector m_modelScale = CVector(1, 1, 1);
    CVector m_modelTranslation = CVector(0, 0, 0);
    Quaternion m_modelRotation;
};

// The window the three model views are built on. It has no run-time class
// of its own: each view names the image window as its base there.
class ModelViewWnd : public ImageWnd
{
public:
    ModelViewWnd() = default;
    ModelViewWnd(const ModelViewWnd&) = delete;
    ModelViewWnd& operator=(const ModelViewWnd&) = delete;

    Object* Clone() override;
    // The image window's attributes, then the view's; a new render target.
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;

    using ImageWnd::Create;
    // Style 0 stands for kModelViewStyle. The image id is held with a
    // reference of its own; a render target that is not negative likewise,
    // else the window makes one for its rectangle. 0 when the window or the
    // render target could not be made.
    virtual int Create(int texture, uint32_t style, const WndRect& rect, int id, int renderTarget);
    // The same with the image loaded from the file.
    virtual int Create(const CStr& imageName, uint32_t style, const WndRect& rect, int id, int renderTarget);

    int SetRenderTarget(int texture) { return m_view.SetRenderTarget(texture); }
    int GetRenderTarget() const { return m_view.GetRenderTarget(); }
    const ModelView& GetView() const { return m_view; }

protected:
    // The image and the pane; then, when there is anything to show and a
    // device, the render to the target begun and the target cleared. The
    // device to draw into the target with, null when nothing is to be.
    RenderDevice* BeginTargetDraw(const WndDrawContext& ctx, bool anything);
    // Ends the render to the target and draws it over the client rectangle.
    void EndTargetDraw(const WndDrawContext& ctx, RenderDevice& device);

    ModelView m_view;
};
