// CUIWLQueryCtrl: one field of the query dialog, an editor that turns what
// the user enters for one tag into the DICOM form of its query key, and the
// factory that picks the editor kind for a tag (date, time, person name,
// sex, code list or plain text).
#pragma once

#include "widgetry/childwndex.h"

#include "platform/cstring.h"
#include "platform/geometry.h"
#include "tagstream/tag.h"

namespace NDcm {
class CElement;
class CValue;
} // namespace NDcm

class CUIWLQueryCtrl : public CUIChildWndEx {
public:
    CUIWLQueryCtrl(UINT templateId, CWnd* dialog, NDcm::CTag tag, const CString& caption);

    // Creates the window in the dialog below the editors placed so far
    // (extent: their width and total height, updated); TRUE.
    virtual BOOL Place(CSize* extent);
    // Empties the editor and shows that.
    virtual void Clear() = 0;
    // Shows the value in the controls.
    virtual void UpdateControls() = 0;
    // The value becomes the value's text, then shows.
    virtual void SetValue(const NDcm::CValue* value) = 0;
    // A new element (the caller owns it) of the tag with its dictionary VR and
    // the editor's value; the controls are read first while the window exists.
    virtual NDcm::CElement* GetElement() = 0;

    NDcm::CTag GetTag() const { return m_tag; }
    const CString& GetCaption() const { return m_caption; }
    // The DICOM form of the field's query key.
    const CString& GetValue() const { return m_value; }

protected:
    // The shared parts of the operations above.
    void SetValueText(const NDcm::CValue* value);
    NDcm::CElement* MakeElement();
    // The label gets the caption and a colon; label and inputs are anchored.
    void SetupLabel(CWnd* label, CWnd* const* inputs, int inputCount);
    // The first input control, which takes the focus given to the editor.
    virtual CWnd* GetFirstInput() { return nullptr; }
    // After the first input took the focus.
    virtual void OnInputFocused() {}
    void OnSetFocus(CWnd* oldWnd);

    UINT m_templateId;
    CWnd* m_dialog; // not owned
    NDcm::CTag m_tag;
    CString m_caption;
    CString m_value;

    DECLARE_MESSAGE_MAP()
};

// The editor for the tag: date, time and person-name editors by the tag's
// dictionary VR, the sex editor for Patient's Sex, a code list when the
// translation tables hold display texts for the tag, else a text editor.
// The editor is placed (Place) and belongs to the dialog.
CUIWLQueryCtrl* CreateQueryCtrl(CWnd* dialog, CSize* extent, NDcm::CTag tag, const CString& caption);

// The conversions behind the date and time editors, on DICOM forms.
namespace NWLQuery {

// The last day of the month of a "YYYYMM..." text, as two digits ("29" for a
// leap February); empty for a month outside 01 to 12.
CString GetMonthEnd(const CString& yearMonth);
// The date value from the DICOM forms of from and to: years and months
// widened to their first and last days.
CString MakeDateValue(const CString& from, const CString& to, bool range);
// A date value split for display: dates in the locale's short form.
void SplitDateRange(const CString& value, CString* from, CString* to, bool* range);
CString MakeTimeValue(const CString& from, const CString& to, bool range);
// A time value split for display: midnight shows empty.
void SplitTimeRange(const CString& value, CString* from, CString* to, bool* range);

// The user's "QueryPnWildcard" flag (default false, written when absent).
bool GetQueryPnWildcard();
// A typed name with "*" appended while the flag is on and it does not end in one.
CString ApplyPersonNameWildcard(const CString& text);

} // namespace NWLQuery
