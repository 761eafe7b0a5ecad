// CPropVWGeneral: the General page of the viewer's configuration, the
// settings that shape the viewer as a whole: annotation level and masks,
// the image-label format with its live sample, menu and series titles, the
// layout of several studies, the monitor groups and the prior-study view.
#pragma once

#include "basecraft/rg.h"
#include "paneforge/framework/uipropertypage.h"
#include "viewing/ui/viewpageaudience.h"

class CUIConfigString;
class CUIConfigDWORD;

class CPropVWGeneral : public CUIPropertyPage {
public:
    static constexpr UINT kTemplate = 15108;
    static constexpr NViewPageAudience::EAudience kAudience = NViewPageAudience::Everyone;
    static constexpr int kAnnotationLevel = 140, kMaskType = 413, kMaskState = 414, kLabelSeries = 1040,
                         kLabelSeparator = 1041, kLabelImage = 1042, kLabelSample = 1044, kShowMenu = 143,
                         kShowSeriesTitle = 1123, kSeriesLevel = 561, kMonitorGroups = 120, kMonitorGroupsLabel = 208,
                         kMonitorGroupHP = 121, kMonitorGroupHPSpin = 1026, kPriorView = 145, kNavButtons = 1029;

    CPropVWGeneral();
    void Construct(int level);

    BOOL OnSetActive() override;
    void OnInitPropertyPage() override;

    // Whether a monitor-group text names each group at most once, counted
    // from 1 and below the count, separated by anything but digits; the
    // groups named (counted from 0) in their order. An empty rest after a
    // separator reads as 0 and so is invalid.
    static bool CheckMonitorGroups(const CString& text, int groupCount, RG<int>* groups);
    // Whether the hanging protocol's group (counted from 1) is one the text
    // names, or, when it names none, one of the monitor groups.
    static bool CheckHangingProtocolGroup(unsigned long group, const RG<int>& groups, int groupCount);

    // Whether the page made the monitor-group items (more than one group).
    bool HasMonitorGroupItems() const { return m_monitorGroups != nullptr; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnNavButtons();
    void OnLabelChanged();
    void OnSeparatorChosen();

private:
    void UpdateLabelSample();
    // The program's title for the page's message boxes.
    static CString Caption();

    CUIConfigString* m_monitorGroups = nullptr;
    CUIConfigDWORD* m_monitorGroupHP = nullptr;
    int m_groupCount = 0;

    DECLARE_MESSAGE_MAP()
};
