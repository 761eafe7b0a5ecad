// A context toolbar of a module desktop: its buttons are put together at run
// time from the toolbar resources that tools contribute, one group after
// another with a separator between them.
#pragma once

#include "basecraft/rg.h"
#include "platform/types.h"

#include <memory>
#include <vector>

class CLVDeskTop;

class CContextToolbar {
public:
    // A separator in the list of buttons.
    static constexpr UINT kSeparator = static_cast<UINT>(-1);

    // Instantiates the toolbar on the desktop, hidden.
    CContextToolbar(UINT toolbarId, CLVDeskTop* desktop);

    UINT GetToolbarId() const { return m_toolbarId; }
    const RG<UINT>& GetButtons() const { return m_buttons; }

    // The contribution of the small resource, added anew or again.
    void Add(UINT small, UINT large);
    // Takes the contribution's buttons out; it stays known for a later Add.
    void Remove(UINT small);
    // The toolbar of the desktop's window shows the current buttons.
    void Rebuild();

private:
    struct CPart {
        UINT key;
        RG<UINT> buttons;
    };
    void Append(const CPart& part);

    UINT m_toolbarId;
    CLVDeskTop* m_desktop;
    std::vector<std::unique_ptr<CPart>> m_parts;
    RG<UINT> m_buttons;
};
