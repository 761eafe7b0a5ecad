// CSelectionCreator: a selection of worklist items made from bare
// identifiers (study, series and image UIDs, or a study named by its
// private study reference), so that the objects a key-image note or a
// presentation state refers to, or the UID entries of an automation client,
// can be loaded like items of a worklist. The identifiers build a tree of
// study, series and image items; a whole study or series stands for its
// parts. Collect gives its leaves.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "orderlink/rconnection.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "orderlink/rlocation.h"
#include "platform/cstring.h"

#include <unordered_map>
#include <vector>

class CComQueryItem;
class CSDB_QR_Client;
class IRisBase;
class IRisList;

class CSelectionCreator {
public:
    // Where a study item lies, by the location kinds of the worklist.
    enum ELocation { LocationStore = 1, LocationQuerySource = 3, LocationNoClient = 4, LocationPacs = 5,
                     LocationArchive = 6 };

    class CSeries : public CRRisSeries {
    public:
        explicit CSeries(const CGUID& uid);
        // The first image child of that SOP Instance UID, made when missing.
        ref_ptr<IRisImage> FindOrAddImage(const CGUID& uid);
        // The whole series: its images go.
        void MarkComplete();
        bool IsComplete() const { return m_complete; }

    private:
        bool m_complete = false;
        // The images by SOP Instance UID text.
        std::unordered_map<CString, IRisImage*> m_images;
    };

    class CStudy : public CRRisStudy, public IRConnection, public IRLocation {
    public:
        CStudy(ref_ptr<CSDB_QR_Client> client, int location);
        ~CStudy() override;
        // The first series child of that Series Instance UID, made when missing.
        ref_ptr<CSeries> FindOrAddSeries(const CGUID& uid);
        // The whole study: its series go.
        void MarkComplete();
        bool IsComplete() const { return m_complete; }
        int GetLocation() const { return m_location; }
        CSDB_QR_Client* GetClient() const { return m_client.get(); }

        ref_ptr<CSDB_QR_Client> GetQRClient() override;
        // None: the study's client is a query client.
        ref_ptr<CSDB_Local_Client> GetLocalDBClient() override;
        bool IsLocation(int kind, bool) override { return kind == m_location; }

    private:
        bool m_complete = false;
        ref_ptr<CSDB_QR_Client> m_client;
        int m_location;
        // The series by Series Instance UID text.
        std::unordered_map<CString, CSeries*> m_series;
    };

    // The first study item of that UID and exactly that private reference, or null.
    ref_ptr<CStudy> FindStudy(const CGUID& studyUID, const CString& privateRef) const;
    // Made when missing; a study of a DICOM query source is asked for its
    // data, which it takes when exactly one answer comes.
    ref_ptr<CStudy> FindOrAddStudy(const CGUID& studyUID, const CString& privateRef, ref_ptr<CSDB_QR_Client> client);
    // One identifier into the tree: an invalid series UID stands for the
    // whole study, an invalid instance UID for the whole series; nothing
    // goes below a whole study or series.
    void Add(const CGUID& studyUID, const CGUID& seriesUID, const CGUID& instanceUID, const CString& privateRef,
             ref_ptr<CSDB_QR_Client> client);
    // The UID entries of an automation request; a study part that begins
    // with a letter is a private study reference. The client is the
    // worklist's, none for a worklist without one, else the local database's.
    // The new studies of a query source are asked for together, a list of
    // UIDs in each query (kQueryBatch at most).
    void AddItems(const RGQ<CComQueryItem>& items, IRisList* worklist);
    void AddItems(const RGQ<CComQueryItem>& items, ref_ptr<CSDB_QR_Client> client);
    // The leaves, in order: whole studies, whole series and images.
    void Collect(RGR<IRisBase>* out) const;

    int GetStudyCount() const { return m_studies.GetSize(); }

    static constexpr int kQueryBatch = 500;

private:
    struct SStudyKey {
        CString uid, privateRef;
        bool operator==(const SStudyKey&) const = default;
    };
    struct SStudyKeyHash {
        std::size_t operator()(const SStudyKey& key) const {
            return std::hash<CString>()(key.uid) * 31 + std::hash<CString>()(key.privateRef);
        }
    };

    // Made when missing, without asking its client; a new study of a query
    // source joins *unasked when given.
    ref_ptr<CStudy> FindOrAddStudy(const CGUID& studyUID, const CString& privateRef, ref_ptr<CSDB_QR_Client> client,
                                   std::vector<CStudy*>* unasked);
    void AddBelow(CStudy* study, const CGUID& seriesUID, const CGUID& instanceUID);
    // Asks each study's query source for the studies, a list of UIDs at a time.
    static void AskQuerySources(const std::vector<CStudy*>& studies);

    RGR<CStudy> m_studies;
    std::unordered_map<SStudyKey, CStudy*, SStudyKeyHash> m_index;
};
