#include "archlink/session/examnote.h"

#include "archlink/session/pacsresponse.h"
#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"

namespace NExamNote {

CString GetChildText(IXMLDOMNode* node, const CString& xpath) {
    IXMLDOMNodePtr child = node ? node->selectSingleNode(xpath) : IXMLDOMNodePtr();
    return child ? child->get_text() : CString();
}

} // namespace NExamNote

void CExamNote::ReadFrom(IXMLDOMNode* element) {
    using NExamNote::GetChildText;
    try {
        m_strXml = element ? element->get_xml() : CString();
        m_risExamId = NPacsResponse::LeadingInt(GetChildText(element, L"dx:ris_exam_id"));
        m_noteKey = NPacsResponse::LeadingInt(GetChildText(element, L"dx:note_ckey"));
        m_statusZero = GetChildText(element, L"dx:note_status") == L"0";
        m_autoDisplay = GetChildText(element, L"dx:auto_display_flag") == L"1";
        m_formalName = GetChildText(element, L"dx:formal_name");
        m_dateTime = GetChildText(element, L"dx:note_dttm");
        m_subject = GetChildText(element, L"dx:note_subject");
        m_message = GetChildText(element, L"dx:note_message");
    } catch (const _com_error& e) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 12950,
                            NGEventLog::CMessage(L"COM error while reading exam note: %1")
                                << (e.Description().IsEmpty() ? NGUtil::FormatHresult(e.Error()) : e.Description()));
    }
}
