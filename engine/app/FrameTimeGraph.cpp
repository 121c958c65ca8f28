/*
 * Keeps samples in a ring and divides them by the scale only on reading, so a scale change redraws
 * the whole history.
 */
#include "app/FrameTimeGraph.h"

#include <cmath>

FrameTimeGraph::FrameTimeGraph()
{
    for (float& s : m_samples)
        s = 0.0f;
}

void FrameTimeGraph::AddSample(float v)
{
    m_samples[m_write] = v;
    m_average = m_average * 0.995f + v * 0.005f;
    if (std::fabs(m_average - m_scale) > m_average * 0.1f)
        m_scale = m_average;
    m_write = (m_write + 1) % kSamples;
}

void FrameTimeGraph::AddAveragedSample(float v, int n)
{
    if (n < 1)
        n = 1;
    m_accumulator = (n - 1) * m_accumulator / n + v / n;
    AddSample(m_accumulator);
}

float FrameTimeGraph::GetSample(int i) const
{
    // With m_write 0, i = 0 gives -1; adding kSamples makes it 999.
    int index = ((m_write + i - 1) % kSamples + kSamples) % kSamples;
    return m_samples[index] / m_scale;
}
