/*
 * Holds one answer at a time: a successful Set replaces the reference, the answer and the UID.
 */
#include "tasklane/sources/pacs/pacsstudydatacache.h"

void CPacsStudyDataCache::Set(const CString& nodeRef, IXMLDOMNode* response) {
    m_noderef = nodeRef;
    m_response = response;
    IXMLDOMElementPtr study(m_response->selectSingleNode(L"nexdata:study"));
    CString uid;
    study->getAttribute(L"uid", &uid);
    m_studyUid = CGUID(uid);
}
