// CExamNote: one exam note of a study as the PACS sends it (a dx:dxexamnote
// element): who wrote it and when, its subject and message, its status and
// whether it is shown on its own; the element's XML text is kept too.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"

class CExamNote {
public:
    // Fills the fields from the element's children; a missing child reads
    // as empty text. A COM error is logged (12950) and ends the reading,
    // the fields read before it keeping their values.
    void ReadFrom(IXMLDOMNode* element);

    const CString& GetXml() const { return m_strXml; }
    int GetRisExamId() const { return m_risExamId; }
    int GetNoteKey() const { return m_noteKey; }
    bool IsStatusZero() const { return m_statusZero; }
    bool IsAutoDisplay() const { return m_autoDisplay; }
    const CString& GetFormalName() const { return m_formalName; }
    const CString& GetDateTime() const { return m_dateTime; }
    const CString& GetSubject() const { return m_subject; }
    const CString& GetMessage() const { return m_message; }

private:
    CString m_strXml;
    int m_risExamId = 0;
    int m_noteKey = 0;
    bool m_statusZero = false;
    bool m_autoDisplay = true;
    CString m_formalName;
    CString m_dateTime;
    CString m_subject;
    CString m_message;
};

namespace NExamNote {

// The text of the single node that the XPath selects below the node; empty
// when there is none.
CString GetChildText(IXMLDOMNode* node, const CString& xpath);

} // namespace NExamNote
