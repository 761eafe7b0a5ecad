// Weighted round robin over a list of indexes.
#include "basecraft/sqltext_roundrobin.h"

void CRoundRobin::SetWeights(const RG<double>& weights) {
    m_weights = weights;
    m_counts.RemoveAll();
    m_counts.SetSize(weights.GetSize());
}

int CRoundRobin::NextIndex() {
    if (m_weights.IsEmpty()) return 0;
    long long total = 0;
    for (int c : m_counts) total += c;
    int best = 0;
    if (total > 0) {
        // The share index i would have after this pick, less its target.
        double bestScore = 0.0;
        for (int i = 0; i < m_weights.GetSize(); ++i) {
            const double score = (m_counts[i] + 1.0) / static_cast<double>(total) - m_weights[i];
            if (i == 0 || score < bestScore) {
                best = i;
                bestScore = score;
            }
        }
    }
    ++m_counts[best];
    return best;
}
