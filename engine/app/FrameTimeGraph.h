#pragma once
// FrameTimeGraph: the last 1000 values of a per-frame figure for a graph,
// with a slow running average that sets the graph's scale.

class FrameTimeGraph
{
public:
    static constexpr int kSamples = 1000;

    FrameTimeGraph();
    // Stores v; the average follows by 0.5 % a sample, and the scale jumps
    // to the average when they differ by more than a tenth of it.
    void AddSample(float v);
    // A sample smoothed over n frames.
    void AddAveragedSample(float v, int n);
    // Divided by the scale: 0 the newest sample, 1 the oldest kept, then on
    // towards the newest.
    float GetSample(int i) const;
    float GetScale() const { return m_scale; }
    float GetAverage() const { return m_average; }

private:
    float m_samples[kSamples];
    int m_write = 1;
    float m_average = 1.0f;
    float m_scale = 1.0f;
    float m_accumulator = 1.0f;
};
