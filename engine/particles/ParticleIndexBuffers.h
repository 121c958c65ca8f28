#pragma once
// The eight shared 16-bit index buffers the particle kinds draw from, 1200
// indices each, made once when the particles server starts and released
// when it goes (order 1 Quad, 2 Sprite, 3 GlowQuad: quad lists of 200
// quads; 4 Poly, 5 Poly1: 0..799; 6 Rain: 0..399; 7 and 8 quad lists).
// Every draw keeps its count inside what its buffer covers.

#include "plugins/RenderDevice.h"

enum ParticleIndexBuffer
{
    PIB_QUAD = 1,
    PIB_SPRITE = 2,
    PIB_GLOWQUAD = 3,
    PIB_POLY = 4,
    PIB_POLY1 = 5,
    PIB_RAIN = 6,
};

static const int kParticleIndexBufferSize = 1200;
static const int kParticleQuadLimit = 200;    // quads a quad list covers
static const int kParticleStripLimit = 400;   // particles a ribbon buffer covers
static const int kParticleLineLimit = 200;    // lines the rain buffer covers

void CreateParticleIndexBuffers(RenderDevice* device);
void ReleaseParticleIndexBuffers(RenderDevice* device);
// order 1..8; an invalid handle before creation or for another order.
const MeshBufferHandle& GetParticleIndexBuffer(int order);
