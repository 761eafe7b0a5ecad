#include "basecraft/cmdprocessor/cmdstate.h"

#include <cmath>
#include <cstdint>
#include <utility>

CGCmdState::CGCmdState(int total, COstrelTick estimate, CString name, unsigned long animation)
    : m_nTotal(total), m_estimate(estimate), m_strName(std::move(name)), m_nAnimation(animation) {}

std::unique_ptr<CGCmdState> CGCmdState::Clone() const { return std::make_unique<CGCmdState>(*this); }

void CGCmdState::SetStarted(COstrelTick started) {
    m_state = CMD_STARTED;
    m_started = started;
}

void CGCmdState::SetFinished(bool success) {
    m_state = CMD_FINISHED;
    m_bSuccess = success;
}

void CGCmdState::SetProgress(double completed, COstrelTick estimate) {
    m_dCompleted = completed;
    m_state = CMD_PROGRESSING;
    if (!estimate.IsInfinite()) {
        m_estimate = estimate;
        return;
    }
    if (completed == 0) return;
    double remaining = m_nTotal - completed;
    if (remaining < 0) remaining = 0;
    // The elapsed time as the unsigned clock counts it: a span that reads
    // as infinite stands for the longest one.
    const COstrelTick span = COstrelTick::GetCurrent() - m_started;
    const double elapsed =
        span.IsInfinite() ? 4294967295.0 : static_cast<double>(static_cast<std::uint32_t>(span.GetValue()));
    const double rounded = std::round(elapsed * remaining / completed);
    // What a signed tick cannot hold, a negative result included, is infinite.
    m_estimate =
        rounded >= 0 && rounded < 2147483647.0 ? COstrelTick(static_cast<std::int32_t>(rounded)) : INFINITE_TICK;
}
