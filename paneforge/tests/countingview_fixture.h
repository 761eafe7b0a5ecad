// Test support: a stack view that counts what its stack tells it.
#pragma once

#include "paneforge/viewing/stackview.h"

namespace NTest {

// A view that records how often its stack told it of a change.
class CCountingView : public IStackView {
public:
    int changes = 0;
    void OnStackChanged() override { ++changes; }
    void Navigate(bool, EScroll) override {}
    bool CanSelectFrame(const CDImage*, int) override { return true; }
    void SelectFrame(const CDImage*, int) override {}
    CUIContextStack* GetContextStack() override { return nullptr; }
};

} // namespace NTest
