#pragma once
// What the servers that draw into the projected pass share: the bracket
// the lights' and projectors' passes open and close with, and the walk over
// the visible cells that lights the ground and gathers the models one light
// or projector reaches.
#include "core/KernelAlloc.h"

#include <cstdint>
#include <vector>

class SceneTerrain;
class NodeSet;
class RenderDevice;
class SceneGraph;
class ShaderEffect;
class SphereFilter;
struct NodePassParams;

// Sets value when the shader is there.
void SetShaderFloat(ShaderEffect* shader, int parameter, float value);

// Opens the scene's projected pass, then: state C 2, alpha reference 0,
// state D 0, state A 92, state E 0, and the samplers (stage 0's filter and
// mip as given, stage 1's both 0).
void BeginLitPass(RenderDevice& device, int stage0Filter, int stage0Mip);
// Closes the scene's projected pass and gives the states back: C, alpha
// reference 0, D, A, E, then the samplers as at the start of a projector
// pass (stage 0 filter 4 and mip 1, stage 1's both 0).
void EndLitPass(RenderDevice& device);

using CellKeys = std::vector<int32_t, KernelAllocator<int32_t>>;

// The visible cells of rings 0 up to far (none for far 0 or less). A cell
// whose bounding sphere, at the middle of its height range, the reach keeps
// has its ground drawn with the shader, its key added to cells and the
// nodes the reach keeps in it added to lit; cellCount grows by one for it.
void WalkLitCells(SceneGraph* scene, SceneTerrain* landscape, int far, const SphereFilter& reach,
                  ShaderEffect* ground, NodeSet& lit, CellKeys& cells, int32_t& cellCount);

// The lit models in one batch of the animated models server (when there is
// one), alpha-tested at the world's reference ("alphaTestWorld", 32 without
// a client) for the batch and at 0 after it.
void DrawLitModels(RenderDevice& device, const NodeSet& lit, const NodePassParams& pass);
