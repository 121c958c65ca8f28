// Landscape: the per-square height and water extents and the level's water
// level, decided from the water map.
#include "landscape/Landscape.h"

#include <map>

// Reduces the height samples and the water map to extents per 16-sample square and per 4-sample
// cell, and picks one water level for the level. The heights and the water map must be filled
// first. The coarse pass must come before the fine one, because the fine pass writes its water
// extents and hasWater into the coarse records in m_squareBounds. A pass that runs to its end
// reports a water level to the host; only the fine one counts votes, so its report must be the
// last.
void Landscape::ComputeSquareBounds()
{
    m_squareBounds.assign(size_t(m_levelSize) * m_levelSize, SquareBounds());
    ComputeBoundsForGrid(m_squareBounds.data(), m_levelSize, 16);
    m_cellBounds.assign(size_t(m_cellGridSize) * m_cellGridSize, SquareBounds());
    ComputeBoundsForGrid(m_cellBounds.data(), m_cellGridSize, 4);
}

// Swapping with empty vectors gives the memory back, which clear() would keep.
void Landscape::ReleaseBounds()
{
    KVector<SquareBounds>().swap(m_squareBounds);
    KVector<SquareBounds>().swap(m_cellBounds);
}

// The margin is applied against the value that already holds it, so each
// bound lies within 64 units outside the true extreme. A wet cell is
// counted once per sample of its square (16 votes a cell).
void Landscape::ComputeBoundsForGrid(SquareBounds* records, int count, int size)
{
    std::map<int, int> votes;
    int stride = m_gridSize + 1;
    // A refused grid leaves the records and the host's water level as they were.
    if (!records || count * size > m_gridSize || m_heights.size() < size_t(stride) * stride)
        return;
    if (size == 4 && m_squareBounds.size() < size_t(m_levelSize) * m_levelSize)
        return;
    if (size == 4)
        for (SquareBounds& coarse : m_squareBounds)
        {
            // Inverted extremes let the first wet cell set both bounds; a square without water
            // keeps its minimum above its maximum.
            coarse.minWater = 999999.0f;
            coarse.maxWater = -999999.0f;
        }
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < count; ++c)
        {
            float maxHeight = -999999.0f, minHeight = 999999.0f;
            float maxWater = -999999.0f, minWater = 999999.0f;
            for (int y = r * size; y < r * size + size; ++y)
                for (int x = c * size; x < c * size + size; ++x)
                {
                    float h = m_heights[x + y * stride];
                    // Samples 0, 50 and 70 in turn give 64, still 64, then 134.
                    if (h > maxHeight)
                        maxHeight = h + 64.0f;
                    if (h < minHeight)
                        minHeight = h - 64.0f;
                    if (size != 4 || m_waterMap[c + r * m_cellGridSize] == 0)
                        continue;
                    float w = GetWaterLevel(c, r);
                    ++votes[static_cast<int>(w * kWaterToStored)];
                    maxWater = w > maxWater ? w : maxWater;
                    minWater = w < minWater ? w : minWater;
                    m_squareBounds[c / 4 + (r / 4) * m_levelSize].hasWater = 1;
                }
            SquareBounds& record = records[c + r * count];
            record.minHeight = minHeight;
            record.maxHeight = maxHeight;
            if (size != 4)
                continue;
            SquareBounds& coarse = m_squareBounds[c / 4 + (r / 4) * m_levelSize];
            coarse.minWater = minWater < coarse.minWater ? minWater : coarse.minWater;
            coarse.maxWater = maxWater > coarse.maxWater ? maxWater : coarse.maxWater;
        }
    // The map runs in ascending key order and only a strictly higher count wins, so a tie goes to
    // the lowest level. Without votes the result is 0.
    int best = 0, bestVotes = 0;
    for (const auto& vote : votes)
        if (vote.second > bestVotes)
        {
            best = vote.first;
            bestVotes = vote.second;
        }
    if (m_host)
        m_host->SetWaterLevel(best * kHeightScale);
}
