// CUIDlgResult: the dialog that reports how an operation on several RIS
// items ended, a message above one row per item; GetTagDisplayText, the
// display text of a tag's value in a data set.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"

class CRCmdStateItems;
class CWnd;

namespace NDcm {
class CSet;
}

// second: when given, the tag is first normalised against it.
CString GetTagDisplayText(unsigned long tag, const NDcm::CSet& set, const NDcm::CSet* second = nullptr);

class CUIDlgResult {
public:
    // The texts of string ids.
    CUIDlgResult(CWnd* parent, unsigned int messageId, unsigned int captionId);
    // The flag changes nothing.
    CUIDlgResult(CWnd* parent, CString message, CString caption, bool flag);
    virtual ~CUIDlgResult();

    // Must come before DoModal; null only lets the previous items go.
    void SetItems(CRCmdStateItems* items);
    int DoModal();

private:
    CWnd* m_parent;
    CString m_message;
    CString m_caption;
    ref_ptr<CRCmdStateItems> m_items;
};
