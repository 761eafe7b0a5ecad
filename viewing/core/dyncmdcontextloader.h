// CDynCommandContextLoader: the menu command of one presentation-state group
// (context loader) that makes the active viewport show its images that way.
#pragma once

#include "basecraft/refobject.h"
#include "common/services/dyncommands.h"
#include "pixelvane/contextloader.h"

class CDynCommandContextLoader : public CLVDynCommand {
public:
    // Named after the loader's label; holds the loader.
    explicit CDynCommandContextLoader(IVContextLoader* loader);
    ~CDynCommandContextLoader() override;

    void Execute() override { Apply(); }
    // Hands the switch to the active viewport; false without one or when it
    // refuses.
    bool Apply();
    // Always enabled; the radio mark on the loader the active context uses.
    void UpdateUI(CCmdUI* ui) override;
    // Also equal when the other command holds the same loader.
    bool IsEqual(const CLVDynCommand& other) const override;

    IVContextLoader* GetLoader() const { return m_loader.get(); }

private:
    ref_ptr<IVContextLoader> m_loader;
};
