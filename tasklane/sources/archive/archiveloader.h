// CStudyLoaderArcheon: the loader of one study on the enterprise archive,
// over the archive client that made it (not owned; it must outlive the
// loader). Reading series and objects from the archive is not part of this
// library yet: every load gives no tree and no saver is handed out.
#pragma once

#include "basecraft/guid.h"
#include "modelcore/studyloader.h"

class CClientArcheon;

class CStudyLoaderArcheon : public CDStudyLoader {
public:
    CStudyLoaderArcheon(CClientArcheon* client, const CGUID& study) : m_client(client), m_study(study) {}

    std::unique_ptr<CDPatient> LoadAll() override;
    std::unique_ptr<CDPatient> Load(const RG<CGUID>& series, const RG<CGUID>& objects) override;
    std::unique_ptr<CDImage> RetrieveThumbnail(const CDImage* image) override;
    bool CanBeSavedLocally() override { return false; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;

    CClientArcheon* GetClient() const { return m_client; }
    const CGUID& GetStudy() const { return m_study; }

private:
    CClientArcheon* m_client;
    CGUID m_study;
};
