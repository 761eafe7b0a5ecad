// CPacsStudyLoaderImpl: the loader of one PACS study as the PACS source
// hands it out; loading is the PACS client's, the saver comes from the
// source client that made the loader.
#pragma once

#include "archlink/loading/pacsstudyloader.h"

class CClientPACS;

class CPacsStudyLoaderImpl : public CPacsStudyLoader {
public:
    // client: not owned; it must outlive the loader.
    CPacsStudyLoaderImpl(IXMLDOMNodePtr studyData, IXMLDOMNodePtr examNotes, std::unique_ptr<NDcm::CSet> studySet,
                         CClientPACS* client);
    ~CPacsStudyLoaderImpl() override;

    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;

private:
    CClientPACS* m_client;
};
