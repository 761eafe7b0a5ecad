// CRoundRobin: picks indexes so that each index's share of all picks
// follows a list of target weights (shares meant to add up to 1).
#pragma once

#include "basecraft/rg.h"

class CRoundRobin {
public:
    CRoundRobin() = default;
    explicit CRoundRobin(const RG<double>& weights) { SetWeights(weights); }

    // Replaces the weights and starts counting afresh.
    void SetWeights(const RG<double>& weights);
    const RG<double>& GetWeights() const { return m_weights; }
    // How often each index was picked so far.
    const RG<int>& GetCounts() const { return m_counts; }

    // The index whose share lags furthest behind its weight once picked
    // (the first on a tie); 0 when there are no weights.
    int NextIndex();

private:
    RG<double> m_weights;
    RG<int> m_counts;
};
