// CLVTabFilter: the tool-tab card that offers the filters of the set that
// matches the active image as a column of toggle buttons under a reset
// button. The card grows or shrinks with the set and builds its buttons
// again only when another image becomes active; a button's id is its
// filter's command, which the active viewport applies.
#pragma once

#include "common/desktop/lvtabcard.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "platform/ui/controls.h"
#include "widgetry/wndmove.h"

#include <memory>
#include <vector>

class CDImage;

class CLVTabFilter : public CLVTabCard, public TIObserver<CLVFilterMgr> {
public:
    CLVTabFilter();
    ~CLVTabFilter() override;

    bool Create(CLVTabCtrl* tabCtrl) override;
    ETabType GetTabType() const override { return TAB_FILTER; }
    void UpdateFromViewport(CUIViewport* viewport) override;
    void OnNotify(const CLVFilterMgr& manager) override;
    using CLVTabCard::OnNotify;

    // Builds the buttons for the active image (nothing when it is the image
    // they were built for); true when buttons are shown.
    bool Build(bool relayout);
    // The distance of a new button below the last one: the step at the
    // card's scale, whole pixels.
    static int ButtonOffset(int step, double scale) { return static_cast<int>(step * scale); }

    // Element 0 is the reset button.
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    CButton* GetButton(int index) const { return m_buttons.at(static_cast<std::size_t>(index)).get(); }
    int GetStep() const { return m_step; }
    CSize GetInitialSize() const { return m_initialSize; }
    // The size the tool tabs give the card (at scale 1).
    CSize GetCardSize() const { return CSize(m_nTemplateWidth, m_nTemplateHeight); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    void SetCardSize(CSize size, bool relayout);
    void RemoveButtonsFrom(int first);

    const CDImage* m_builtFor = nullptr;
    CUIControl<CButton> m_frame;
    std::vector<std::unique_ptr<CUIControl<CButton>>> m_buttons;
    int m_step = 0;
    CSize m_initialSize;
    bool m_observing = false;
};
