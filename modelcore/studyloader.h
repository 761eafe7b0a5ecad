// CDStudyLoader and CDStudySaver: what a study keeps to load more of itself
// on demand (series or single objects after the first display), and the
// saver of study trees. The study store, the PACS client and the study
// sources implement them.
#pragma once

#include "basecraft/bitmask.h"
#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "modelcore/iodtype.h"

#include <memory>

class CDImage;
class CDPatient;
class CDStudy;
class CDStudySaver;
class CSDB_Local_Client;

class CDStudyLoader {
public:
    virtual ~CDStudyLoader();

    // The whole study as a patient tree.
    virtual std::unique_ptr<CDPatient> LoadAll() = 0;
    // A tree with the listed series and the listed objects.
    virtual std::unique_ptr<CDPatient> Load(const RG<CGUID>& series, const RG<CGUID>& objects) = 0;
    // A small version of the image.
    virtual std::unique_ptr<CDImage> RetrieveThumbnail(const CDImage* image) = 0;
    virtual bool CanBeSavedLocally() = 0;
    virtual std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy& study) = 0;
    virtual bool IsValid() { return true; }

    std::unique_ptr<CDPatient> LoadSeries(const RG<CGUID>& series);
    std::unique_ptr<CDPatient> LoadIODs(const RG<CGUID>& objects);

protected:
    CDStudyLoader() = default;
    CDStudyLoader(const CDStudyLoader&) = default;
    CDStudyLoader& operator=(const CDStudyLoader&) = default;
};

class CDStudySaver {
public:
    virtual ~CDStudySaver();

    // Saves the objects of the kinds in the mask.
    virtual bool Save(const CDStudy& study, CBitMaskT<NDDicomIOD::EType> kinds) = 0;
    // The local database client the saver keeps for its work.
    virtual void SetDatabaseClient(const ref_ptr<CSDB_Local_Client>& client) = 0;

    // Saves every study of the patient in order, going on after a failure;
    // true only when every save succeeded (and for a patient without studies).
    bool SavePatient(const CDPatient& patient, CBitMaskT<NDDicomIOD::EType> kinds);

protected:
    CDStudySaver() = default;
    CDStudySaver(const CDStudySaver&) = default;
    CDStudySaver& operator=(const CDStudySaver&) = default;
};
