// The contact-surface presets the near callback and the handlers write.
// The values are the single-precision ones the game was tuned with; ODE
// here computes in double, so they are converted once, at the assignment.
#include "Server/Colliders/CollisionCallbackTable.h"

#include "Server/Objects/Base/GlobalProperties.h"

namespace {

const int kDefaultSurfaceMode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;

void SetSoftSurface(dContact& contact, int mode, float mu, float softErp, float softCfm)
{
    dSurfaceParameters& surface = contact.surface;
    surface.mode = mode;
    surface.mu = dReal(mu);
    surface.soft_erp = dReal(softErp);
    surface.soft_cfm = dReal(softCfm);
}

void SetSlightBounce(dContact& contact)
{
    contact.surface.bounce = dReal(0.001f);
    contact.surface.bounce_vel = dReal(0.01f);
}

}  // namespace

void ApplyDefaultContactSurface(dContact& contact)
{
    SetSoftSurface(contact, kDefaultSurfaceMode, 0.8f, 0.8f, 0.000005f);
    SetSlightBounce(contact);
    contact.surface.slip1 = dReal(0.00001f);
    contact.surface.slip2 = dReal(0.00001f);
}

void ApplyStaticContactSurface(dContact& contact)
{
    SetSoftSurface(contact, kDefaultSurfaceMode, 1.0f, 0.1f, 0.001f);
}

void ApplyBreakableOnStaticContactSurface(dContact& contact)
{
    SetSoftSurface(contact, kDefaultSurfaceMode | dContactBounce, 0.8f, 0.9f, 0.0f);
    SetSlightBounce(contact);
}

void ApplyPassCellContactSurface(dContact& contact)
{
    SetSoftSurface(contact, kDefaultSurfaceMode, g_GlobalProperties.m_playerPassMapUnpassableMu,
                   g_GlobalProperties.m_playerPassMapUnpassableErp, g_GlobalProperties.m_playerPassMapUnpassableCfm);
}
