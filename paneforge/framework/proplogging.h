// CUIPropLogging: the ready-made page of the logging settings under a
// "Logging" key: level, log types, log file, maximum size and flushing.
// Its check list box of the log types is made at run time.
#pragma once

#include "paneforge/framework/uipropertypage.h"
#include "platform/ui/controls.h"

class CUIPropLogging : public CUIPropertyPage {
public:
    CUIPropLogging();

    // The items on the "Logging" sub-key of the parent key (made writable when missing).
    void Construct(CUIConfigItem::LEVEL userLevel, const CGKey& parent, CString defaultFile, CString unused);
    void Construct(int userLevel, const CGKey& parent, CString defaultFile, CString unused);

    void OnInitPropertyPage() override;

    static constexpr unsigned int kTemplateId = 10003;

private:
    CCheckListBox m_types;
};
