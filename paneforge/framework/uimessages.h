// Messages the monitor windows send: the application's windows were
// minimised or restored, and a window moved under the magnifying glass.
#pragma once

#include "basecraft/messages.h"

class CUIMsgMinimize : public TMsg<CUIMsgMinimize> {
public:
    // True when the windows are restored, false when they are minimised.
    explicit CUIMsgMinimize(bool restored) : m_restored(restored) {}
    bool IsRestored() const { return m_restored; }

private:
    bool m_restored;
};

class CUIMsgUpdateMagGlass final : public TMsgSync<CUIMsgUpdateMagGlass> {};
