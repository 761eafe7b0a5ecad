// The RIS items over the study sources: a patient that queries its
// studies, a study its series, a series its images, each through the
// database client of the source it came from; children are kept in keyed,
// rank-merged lists, so that one study offered by several sources is one item.
#pragma once

#include "orderlink/rconnection.h"
#include "orderlink/rispatient.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "orderlink/rlocation.h"
#include "tasklane/lists/itemlist.h"
#include "tasklane/lists/queryinterfaces.h"
#include "tasklane/sources/addresult.h"
#include "tasklane/sources/dbclient.h"

#include <vector>

using TStudyItems = TItemList<IRisStudy, IRisPatient, &IRisStudy::SetPatient>;

class CPatient : public CRRisPatient, public IRLocation, public IQueryStudy, public IAddResult {
public:
    // The patient of a worklist row: no client, no prior states.
    explicit CPatient(ref_ptr<IRisWorkListItem> item);
    // The patient of a patient list, queried through the client; loads the
    // prior states when the implementation's "UsePatientPriorState" is on.
    CPatient(ref_ptr<IRisPatientListItem> item, ref_ptr<CDBClient> client);
    // The patient of a study list, with the client of the item's study.
    explicit CPatient(ref_ptr<IRisStudyListItem> item);

    // Skips a client already held (by identity).
    void AddDBClient(const ref_ptr<CDBClient>& client);
    const std::vector<ref_ptr<CDBClient>>& GetDBClients() const { return m_clients; }

    void StudyRemoveAll() override;
    void StudyRemoveAt(int index) override;
    int StudyAdd(ref_ptr<IRisStudy> study) override;
    // -1 while no study is held.
    int StudyGetSize() const override;
    ref_ptr<IRisStudy> StudyGetAt(int index) const override;

    bool IsLocation(int kind, bool all) override;
    RISRESULT QueryStudy(const RG<unsigned long>& tags) override;
    bool AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) override;

    // The keyed-list rules of a patient's studies, shared by worklist rows.
    static CString StudyKey(IRisStudy* study);
    static bool MergeStudy(const ref_ptr<IRisStudy>& existing, const ref_ptr<IRisStudy>& added, int rank);
    // The rank of a study's client, -1 without one.
    static int RankOf(IRisStudy* study);
    // Whether every study (all) or some study lies at the location kind.
    static bool StudiesAt(const TStudyItems& studies, int kind, bool all);

protected:
    ~CPatient() override;

private:
    void LoadPriorStates();
    void MarkPrior(IRisStudy* study) const;

    std::vector<ref_ptr<CDBClient>> m_clients;
    TStudyItems m_studies;
    std::vector<CString> m_priorStates;
};

class CStudy : public CRRisStudy, public IRLocation, public IQuerySeries, public IRConnection {
public:
    // Without a patient neither link nor client is set. Without a client,
    // a patient with exactly one client lends it.
    CStudy(ref_ptr<IRisPatient> patient, ref_ptr<CDBClient> client);

    ref_ptr<CDBClient> GetDBClient() const { return m_client; }
    // A change event replaced the study: new data and client, and its
    // series and results are dropped.
    void Update(NDcm::CSet* set, ref_ptr<CDBClient> client);
    // The merge of a better-ranked delivery of the same study.
    void TakeOver(const CStudy& other);

    void SeriesRemoveAll() override;
    void SeriesRemoveAt(int index) override;
    int SeriesAdd(ref_ptr<IRisSeries> series) override;
    int SeriesGetSize() const override;
    ref_ptr<IRisSeries> SeriesGetAt(int index) const override;
    void ResultRemoveAll() override;
    void ResultRemoveAt(int index) override;
    int ResultAdd(ref_ptr<IRisResult> result) override;
    int ResultGetSize() const override;
    ref_ptr<IRisResult> ResultGetAt(int index) const override;

    bool IsLocation(int kind, bool all) override;
    RISRESULT QuerySeries(const RG<unsigned long>& tags) override;
    ref_ptr<CSDB_QR_Client> GetQRClient() override;
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override;

protected:
    ~CStudy() override;

private:
    ref_ptr<CDBClient> m_client;
    TItemList<IRisSeries, IRisStudy, &IRisSeries::SetStudy> m_series;
    std::vector<ref_ptr<IRisResult>> m_results;
};

class CSeries : public CRRisSeries, public IQueryImage, public IRConnection {
public:
    explicit CSeries(ref_ptr<IRisStudy> study);

    ref_ptr<CDBClient> GetDBClient() const { return m_client; }

    void ImageRemoveAll() override;
    void ImageRemoveAt(int index) override;
    // An image without SOP Instance UID is not added.
    int ImageAdd(ref_ptr<IRisImage> image) override;
    int ImageGetSize() const override;
    ref_ptr<IRisImage> ImageGetAt(int index) const override;

    RISRESULT QueryImage(const RG<unsigned long>& tags) override;
    RISRESULT QueryImage(const NDcm::CSet& keys) override;
    ref_ptr<CSDB_QR_Client> GetQRClient() override;
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override;

protected:
    ~CSeries() override;

private:
    ref_ptr<CDBClient> m_client;
    TItemList<IRisImage, IRisSeries, &IRisImage::SetSeries> m_images;
};

class CImage : public CRRisImage, public IRConnection {
public:
    explicit CImage(ref_ptr<IRisSeries> series);

    ref_ptr<CDBClient> GetDBClient() const { return m_client; }
    ref_ptr<CSDB_QR_Client> GetQRClient() override;
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override;

protected:
    ~CImage() override;

private:
    ref_ptr<CDBClient> m_client;
};

namespace NItems {
// The sessions of a client as IRConnection answers them; empty without one.
ref_ptr<CSDB_QR_Client> QRClientOf(const ref_ptr<CDBClient>& client);
ref_ptr<CSDB_Local_Client> LocalClientOf(const ref_ptr<CDBClient>& client);
} // namespace NItems
