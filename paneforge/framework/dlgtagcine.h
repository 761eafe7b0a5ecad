// CUIDlgTagCineImages: the dialog in which the user chooses which frames of
// a cine loop play, per series (the upper list) and per image (the lower).
#pragma once

#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CDSeries;
class CVCineContext;

class CUIDlgTagCineImages : public CUIDialogEx {
public:
    // The cine context is not owned; it must outlive the dialog.
    CUIDlgTagCineImages(CVCineContext* cine, CWnd* parent);

    BOOL OnInitDialog() override;
    // Both close the dialog only while some frame is selected for the cine.
    void OnOK() override;
    void OnCancel() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FillSeriesList();
    void FillImageList(const CDSeries* series);
    void OnSeriesListChanged(const NMLISTVIEW& change);
    void OnImageListChanged(const NMLISTVIEW& change);
    // The image list's checks follow the cine's selection.
    void ReloadImageChecks();
    // The first series row of the series whose images are listed, or -1.
    int ListedSeriesRow() const;
    void UpdateOk();

    CVCineContext* m_cine;
    const CDSeries* m_series = nullptr; // whose images are listed (valid once m_listed)
    bool m_listed = false;
    bool m_filling = false; // the lists' notifications are not the user's
    int m_checked = 0;      // checked rows of the image list
    CUIControl<CListCtrl> m_seriesList, m_imageList;
    CUIControl<CButton> m_selectAll, m_selectNone, m_check, m_uncheck, m_help, m_ok;
};
