/*
 * Moves the study data, the exam notes and the study set into the base loader and keeps only the
 * client pointer, which is used later, when a saver is asked for.
 */
#include "tasklane/sources/pacs/pacsstudyloaderimpl.h"

#include "modelcore/study.h"
#include "tagstream/set.h"
#include "tasklane/sources/pacs/clientpacs.h"

CPacsStudyLoaderImpl::CPacsStudyLoaderImpl(IXMLDOMNodePtr studyData, IXMLDOMNodePtr examNotes,
                                           std::unique_ptr<NDcm::CSet> studySet, CClientPACS* client)
    : CPacsStudyLoader(std::move(studyData), std::move(examNotes), std::move(studySet)), m_client(client) {}

CPacsStudyLoaderImpl::~CPacsStudyLoaderImpl() = default;

std::unique_ptr<CDStudySaver> CPacsStudyLoaderImpl::CreateStudySaver(const CDStudy& study) {
    return m_client->CreateStudySaver(study);
}
