// CStudyLoaderArcheon: the loader of one study on the enterprise archive,
// over the archive client that made it (not owned; it must outlive the
// loader and every tree it loads). A load asks the archive's query session
// for the study, its series and its objects, with the keys the hanging
// protocols use, and builds the tree from the answers alone: each object
// reads its file from the archive server's share only when its data are
// first needed.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rgq.h"
#include "modelcore/studyloader.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"

class CClientArcheon;
class CSDB_QR_Client;

namespace NDcm {
class CSet;
}

class CStudyLoaderArcheon : public CDStudyLoader {
public:
    CStudyLoaderArcheon(CClientArcheon* client, const CGUID& study) : m_client(client), m_study(study) {}

    std::unique_ptr<CDPatient> LoadAll() override;
    // A patient holding the study with the listed series and objects (an
    // empty list: all of them); empty when a query fails or answers too
    // much, or an object's file cannot lie on the archive's share.
    std::unique_ptr<CDPatient> Load(const RG<CGUID>& series, const RG<CGUID>& objects) override;
    std::unique_ptr<CDImage> RetrieveThumbnail(const CDImage* image) override;
    bool CanBeSavedLocally() override { return false; }
    // The archive client's saver, which wants the roles to write.
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;

    CClientArcheon* GetClient() const { return m_client; }
    const CGUID& GetStudy() const { return m_study; }

private:
    friend struct CStudyLoaderArcheonAccess;

    static std::unique_ptr<CDPatient> LoadFromArchive(CSDB_QR_Client* session, const CGUID& study,
                                                      const RG<CGUID>& series, const RG<CGUID>& objects);
    // The tags of the hanging protocols' settings by level; false, logged,
    // when there are none to read.
    static bool ReadHPDicomTags(RG<NDcm::CTag>* studyTags, RG<NDcm::CTag>* seriesTags, RG<NDcm::CTag>* objectTags);
    static bool QueryStudy(CSDB_QR_Client* session, const CGUID& study, const RG<NDcm::CTag>& tags, NDcm::CSet* target);
    static bool QuerySeries(CSDB_QR_Client* session, const CGUID& study, const RG<NDcm::CTag>& tags,
                            RGQ<NDcm::CSet>* answers);
    static bool QueryImages(CSDB_QR_Client* session, const CGUID& study, const CString& modalities,
                            const RG<CGUID>& series, const RG<NDcm::CTag>& tags, RGQ<NDcm::CSet>* answers);
    static void CopyNonEmptyValues(NDcm::CSet* target, const NDcm::CSet& answer);
    static void RemoveEmptySeries(CDStudy* study);
    // "\\<system>\<path>" for the path the archive gives ("<drive>:<path>"),
    // its folders normalised; false, logged, for a path that names no file
    // of the server's shares.
    static bool FullPath(const CString& system, const CString& received, const CString& study, CString* full);

    CClientArcheon* m_client;
    CGUID m_study;
};
