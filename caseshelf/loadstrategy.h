// NCaseShelf::CLoadStrategy: loads a study folder of the store, or a
// medium's file set, through its DICOMDIR into a patient tree whose
// containers come from the directory records and whose objects read their
// data from their files when first asked. Every module that opens a stored
// study or a medium loads it through this class. Failures are logged and
// give a null tree; nothing throws.
#pragma once

#include "caseshelf/storelayout.h"
#include "caseshelf/storepath.h"
#include "modelcore/studyloader.h"
#include "platform/cstring.h"
#include "tagstream/dicomdir.h"

#include <memory>
#include <vector>

class CDDicomIOD;
class CDPatient;
class CDStudy;

namespace NCaseShelf {

class CLoadStrategy : public CDStudyLoader {
public:
    // The folder that holds the DICOMDIR; change: it holds a change set
    // rather than a whole study. Nothing is read yet.
    CLoadStrategy(const CString& studyFolder, bool change, bool keepValuesInFile);
    ~CLoadStrategy() override;

    const CString& GetPath() const { return m_dicomDir.GetDirRoot(); }

    // The record sets that match the keys; the DICOMDIR is read (and its
    // kind checked) when nothing has been read yet.
    bool Query(std::vector<std::unique_ptr<NDcm::CSet>>* results, const NDcm::CSet& keys);

    std::unique_ptr<CDPatient> LoadAll() override;
    // The study of a study or change set, with the listed series and
    // objects (empty lists: all).
    std::unique_ptr<CDPatient> Load(const RG<CGUID>& series, const RG<CGUID>& objects) override;
    // The study of that UID from a file set of any kind, its records under
    // several patients merged.
    std::unique_ptr<CDPatient> LoadForeign(const CGUID& study, const RG<CGUID>& series, const RG<CGUID>& objects);
    std::unique_ptr<CDPatient> LoadSingleSeries(const CGUID& series);
    std::unique_ptr<CDPatient> LoadIOD(const CGUID& object);
    // UIDs of series or, after the marker "INSTANCE", of objects.
    std::unique_ptr<CDPatient> LoadUIDsTBR(const RG<CGUID>& uids);
    // The icon of the image's record as an image of its own.
    std::unique_ptr<CDImage> RetrieveThumbnail(const CDImage* image) override;
    bool CanBeSavedLocally() override { return true; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) override;

private:
    using CNode = NDcm::CDicomDir::CNode;

    bool LoadDicomDir(bool anyFileSet);
    std::unique_ptr<CDPatient> LoadPatient(const CNode* study, const RG<CGUID>& series, const RG<CGUID>& objects);
    std::unique_ptr<CDStudy> LoadStudy(const CNode* study, const RG<CGUID>& series, const RG<CGUID>& objects);
    bool LoadSeriesImpl(CDStudy* study, const CNode* series, const RG<CGUID>& seriesList, const RG<CGUID>& objects);
    bool LoadIODImpl(CDStudy* study, const CNode* series, const CNode* object, const RG<CGUID>& objects);
    // What making the object of a record came to.
    enum class EMade { Made, Skipped, Failed, Again };
    // The object of a record of the series, made apart from the study it
    // is to join (so that several threads may make them at once, each with
    // its own plain folders). Quiet: nothing is logged, and a record that
    // would log anything comes back Again instead, to be made by a load
    // that logs.
    EMade MakeIOD(const CNode* series, const CNode* object, const RG<CGUID>& objects, const CGUID& study,
                  NStorePath::CPlainFolders* plain, bool quiet, std::unique_ptr<CDDicomIOD>* made) const;
    bool IsPhilipsMovieFileNode(const CNode* node) const;

    NDcm::CDicomDir m_dicomDir;
    CStoreLayout m_layout;
    // The series folders this load has found plain; each load starts anew.
    NStorePath::CPlainFolders m_plainFolders;
    bool m_change;
    bool m_keepValuesInFile;
};

} // namespace NCaseShelf
