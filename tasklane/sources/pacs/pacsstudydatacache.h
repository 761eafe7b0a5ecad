// CPacsStudyDataCache: the last study-data answer of a PACS source, kept
// with the node reference it was asked for and the study's UID, so that
// the study, series and image queries of one study and its loader share
// one getstudydata exchange.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

class CPacsStudyDataCache {
public:
    // An empty node reference, no answer, an invalid UID.
    CPacsStudyDataCache() = default;
    CPacsStudyDataCache(const CPacsStudyDataCache&) = default;
    CPacsStudyDataCache& operator=(const CPacsStudyDataCache&) = default;
    ~CPacsStudyDataCache() = default;

    // Keeps the reference and the answer first, then reads the UID of the
    // answer's study child: an answer without one raises _com_error with
    // the new reference and answer already kept.
    void Set(const CString& nodeRef, IXMLDOMNode* response);
    IXMLDOMNodePtr GetResponse() const { return m_response; }
    const CString& GetNodeRef() const { return m_noderef; }
    const CGUID& GetStudyUid() const { return m_studyUid; }

private:
    CString m_noderef;
    IXMLDOMNodePtr m_response;
    CGUID m_studyUid;
};
