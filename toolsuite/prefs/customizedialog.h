// CCustomizeDialog: the modal sheet in which the user arranges the
// toolbars and shortcuts of a desktop window; it owns the pages given to it.
#pragma once

#include "platform/ui/toolbarsheet.h"

#include <memory>
#include <vector>

class CCustomizeDialog : public SECToolBarSheet {
public:
    static constexpr UINT kCaptionId = 30923;

    CCustomizeDialog(UINT captionId, CWnd* parent, UINT selectPage = 0);
    // Deletes its own pages before the sheet goes.
    ~CCustomizeDialog() override;

    // Added as the next page; the dialog deletes it.
    void AddOwnedPage(std::unique_ptr<CPropertyPage> page);
    BOOL OnInitDialog() override;

private:
    std::vector<std::unique_ptr<CPropertyPage>> m_owned;
};
