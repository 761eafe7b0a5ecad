// CDStudy: a study of the object tree: it owns its series (ordered by
// series number and date), its presentation states, structured reports,
// key-object notes and other objects, its RIS results and one user-data
// object; it answers lookups with the values of its first object and
// computes a few values (counts, modalities, its folder) itself.
#pragma once

#include "basecraft/rgr.h"
#include "modelcore/computedslots.h"
#include "modelcore/containert.h"
#include "modelcore/nonimagelist.h"

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>

class CDDicomIOD;
class CDImageStack;
class CDKeyNote;
class CDNonImageIOD;
class CDOtherIOD;
class CDPresentationState;
class CDResults;
class CDStructuredReport;
class CDStudyLoader;

class CDStudy : public CDContainerT<StudyTraits> {
public:
    // What a program attaches to a study of its own (per-study caches); the
    // study owns it.
    class IUserData {
    public:
        virtual ~IUserData() = default;
    };

    CDStudy();
    ~CDStudy() override;

    // ---- series -----------------------------------------------------------
    // The index is not checked.
    const CDSeries* GetSeries(int index) const { return GetChild(index); }
    CDSeries* GetSeries(int index) { return GetChild(index); }
    int GetSeriesCount() const { return GetChildCount(); }
    // Inside an image batch through an index of the series by UID.
    const CDSeries* FindSeries(const CGUID& uid) const;
    CDSeries* FindSeries(const CGUID& uid);
    void AddSeriesAtEnd(std::unique_ptr<CDSeries> series);
    // AddSeriesAtEnd, then SortSeries (inside an image batch: once, when
    // the batch ends).
    void AddSeries(std::unique_ptr<CDSeries> series);
    std::unique_ptr<CDSeries> RemoveSeries(const CGUID& uid);
    // Removes and destroys the listed series and the non-image objects that
    // name one of them as their series; every instance UID that leaves is
    // recorded as removed.
    void RemoveSeries(const RG<CGUID>& uids);
    // Removes and destroys the listed images and non-image objects, and the
    // series that this leaves without images; every instance UID that
    // leaves is recorded as removed.
    void RemoveInstances(const RG<CGUID>& uids);
    // Destroys every series; nothing is recorded as removed.
    void RemoveAllImageSeries();
    // By series number (unnumbered last), then by series date and time
    // (undated last); a series' date and time are read only when its
    // number ties with another's.
    void SortSeries();
    // Puts the series into the order the comparison gives, equal ones as
    // they were; nothing is recorded as changed.
    void OrderSeries(const std::function<bool(const CDSeries&, const CDSeries&)>& less);

    // While one lives, an image that joins a series the study has is
    // appended and a series added to the study goes to the end; each such
    // series, and then the study's series, are sorted once when the last
    // one ends: the order that adding them one by one gives, without a sort
    // after each of them (which would ask every series for its keys again).
    // The series are found by UID through an index meanwhile, so that a
    // load of many series takes time in proportion to them: the series
    // must keep their UIDs while a batch lives.
    class CImageBatch {
    public:
        explicit CImageBatch(CDStudy* study) : m_study(study) { ++m_study->m_imageBatches; }
        ~CImageBatch();
        CImageBatch(const CImageBatch&) = delete;
        CImageBatch& operator=(const CImageBatch&) = delete;

    private:
        CDStudy* m_study;
    };
    bool InImageBatch() const { return m_imageBatches > 0; }

    CDPatient* GetPatient() const { return GetTypedParent(); }
    void SetPatient(CDPatient* patient) { SetParent(patient); }
    // The study's folder in the study store; empty until a store sets it.
    CString GetPath() const { return m_path; }
    void SetPath(const CString& path) { m_path = path; }

    // No series and no non-image object (results do not count).
    bool IsEmpty() const;
    bool HasRemovedItems() const;
    // Image 0 of the first series that has one, else the first presentation
    // state, structured report, key-object note or other object; null when none.
    CDDicomIOD* GetFirstIOD() const;
    int GetImageCount() const;
    // Images and non-image objects.
    int GetDicomInstanceCount() const;
    // Distinct series UIDs among the series and the non-image objects.
    int GetDicomSeriesCount() const;
    // One more than the highest series number of the series and non-image objects.
    int GetNewSeriesNumber() const;
    // The modalities of the series other than SC, then SC with SR, then
    // those of the other non-image objects; each group sorted, joined by "\".
    CString GetStudyModality() const;

    // The first image of that UID (with bySource, failing that, made from
    // it) over the series in order.
    const CDImage* FindImage(const CGUID& image, bool bySource) const;
    CDImage* FindImage(const CGUID& image, bool bySource);
    // The image of that UID in the series of that UID.
    const CDImage* FindImage(const CGUID& series, const CGUID& image) const;
    CDImage* FindImage(const CGUID& series, const CGUID& image);
    // A non-image object of that UID, else the image in that series.
    CDDicomIOD* FindIOD(const CGUID& series, const CGUID& instance) const;

    // The first object's value, else the study's own overrides.
    const NDcm::CValue* FindValue(NDcm::CTag tag) const override;
    // The values the study computes (its folder, modalities, counts and
    // highest series number), then what this level and those above impose.
    const NDcm::CValue* FindOverrideValue(NDcm::CTag tag, bool* absent = nullptr) const override;

    CString GetStudyID() const;
    void SetStudyID(const CString& id);
    CString GetStatusID() const;
    void SetStatusID(const CString& id);
    CString GetDescription() const;
    void SetDescription(const CString& description);
    bool GetDateTime(COleDateTime* value) const;
    void SetDateTime(const COleDateTime& value);

    // ---- non-image objects ------------------------------------------------
    // Each add takes the object; one with an instance UID the list holds
    // replaces the old object. Always true.
    bool AddPresentationState(std::unique_ptr<CDPresentationState> state);
    bool AddStructuredReport(std::unique_ptr<CDStructuredReport> report);
    bool AddKeyNote(std::unique_ptr<CDKeyNote> note);
    bool AddOtherIOD(std::unique_ptr<CDOtherIOD> object);
    CDPresentationState* FindPresentationState(const CGUID& uid) const;
    CDStructuredReport* FindStructuredReport(const CGUID& uid) const;
    CDKeyNote* FindKeyNote(const CGUID& uid) const;
    CDOtherIOD* FindOtherIOD(const CGUID& uid) const;
    // Each remove hands the object back and records its UID as removed; an
    // unknown UID is logged (12869) and gives null.
    std::unique_ptr<CDPresentationState> RemovePresentationState(const CGUID& uid);
    std::unique_ptr<CDStructuredReport> RemoveStructuredReport(const CGUID& uid);
    std::unique_ptr<CDKeyNote> RemoveKeyNote(const CGUID& uid);
    std::unique_ptr<CDOtherIOD> RemoveOtherIOD(const CGUID& uid);
    // Each destroys the whole list; nothing is recorded as removed.
    void RemoveAllPresentationStates();
    void RemoveAllStructuredReports();
    void RemoveAllKeyNotes();
    void RemoveAllOtherIODs();
    // The index is not checked.
    CDPresentationState* GetPresentationState(int index) const { return m_states.Get(index); }
    CDStructuredReport* GetStructuredReport(int index) const { return m_reports.Get(index); }
    CDKeyNote* GetKeyNote(int index) const { return m_notes.Get(index); }
    CDOtherIOD* GetOtherIOD(int index) const { return m_others.Get(index); }
    int GetPresentationStateCount() const { return m_states.GetCount(); }
    int GetStructuredReportCount() const { return m_reports.GetCount(); }
    int GetKeyNoteCount() const { return m_notes.GetCount(); }
    int GetOtherIODCount() const { return m_others.GetCount(); }
    // Searched among other objects, key-object notes, reports, presentation states.
    CDNonImageIOD* FindNonImageIOD(const CGUID& uid) const;

    // Takes the object and hands it to the place its kind belongs. A study
    // without an instance UID takes the object's Study Instance UID; an
    // object of another study is refused (12871) and destroyed, as is an
    // object its place refuses. Whether the study kept it.
    bool AddIOD(std::unique_ptr<CDDicomIOD> object);

    // ---- report text and older key-image marks ---------------------------------
    // The approved diagnosis of the first interpretation of the first
    // results when its type is "LOCAL"; else empty.
    CString GetLocalReport() const;
    // Copies the text of the newest structured report into the report-text
    // overrides (4008,0115) and (4008,010B), cut to their lengths.
    void PackReportText();
    // Makes a structured report, stored and unchanged, from the report text
    // the study keeps, when it keeps one.
    void RestoreReportText();
    // Turns the key-image marks of the images (Image Type KEY_IMAGE, frames
    // marked KEY_FRAME) into one key-image note, once.
    void InstantiateLegacyKeyNotes();

    // ---- results, user data and summary values ------------------------------
    void AddResults(std::unique_ptr<CDResults> results);
    // The index is not checked.
    CDResults* GetResults(int index) const { return m_results[static_cast<std::size_t>(index)].get(); }
    int GetResultsCount() const { return static_cast<int>(m_results.size()); }
    // Hands the results back with their study link cleared; null for an index out of range.
    std::unique_ptr<CDResults> RemoveResults(int index);

    // Destroys the user data held before, unless it is the same object.
    void SetUserData(std::unique_ptr<IUserData> data);
    IUserData* GetUserData() const { return m_userData.get(); }

    // The loader that brings more of the study on demand; a new one
    // destroys the one held before.
    void SetStudyLoader(std::unique_ptr<CDStudyLoader> loader);
    CDStudyLoader* GetStudyLoader() const { return m_loader.get(); }

    // The image stacks of the study, computed on the first request and on
    // the first after a merge, then kept.
    const RGR<CDImageStack>& GetImageStacks() const;
    // Whether the stacks are at hand: computing them reads every image's
    // geometry, which a caller that only compares may not need.
    bool AreImageStacksComputed() const;

    // Moves the source's series and objects into this study: an update
    // source first removes what its removed items name and passes its
    // values and those of objects both hold; a duplicate of a full source
    // stays in it (logged, 10227 or 10234). The series end up sorted.
    bool Merge(CDStudy* source);

    CString GetSummaryStatus() const;
    void SetSummaryStatus(const CString& status);
    // The name of the study's origin; its site through site when given.
    CString GetSummaryOrgSiteName(CString* site) const;
    void SetSummaryOrgSiteName(const CString& name, const CString& site);
    bool GetSummaryReceiveDateTime(COleDateTime* value) const;
    void SetSummaryReceiveDateTime(const COleDateTime& value);

private:
    // Logs the failed removal of the object at index (12869).
    void LogRemoveFailure(int index) const;
    // Destroys the non-image objects that drop names, recording their UIDs as removed.
    void RemoveNonImages(const std::function<bool(const CDNonImageIOD&)>& drop);
    template <class T>
    std::unique_ptr<T> RemoveNonImage(CDNonImageList<T>* list, const CGUID& uid);
    // One non-image list of the source into the same list of this study.
    template <class T>
    bool MergeList(CDNonImageList<T>* target, CDNonImageList<T>* source, const CDStudy& from);

    // Destroyed in the reverse order: values, image stacks, user data,
    // results, other objects, notes, reports, states, the loader, then the
    // series with the base.
    std::unique_ptr<CDStudyLoader> m_loader;
    CString m_path;
    int m_imageBatches = 0;
    bool m_seriesSortPending = false;
    // Inside a batch: the place of each series by UID, as far as built;
    // a place is checked before it is used, and the index made again when
    // the series have changed in a way it did not follow.
    mutable std::map<CGUID, std::size_t> m_seriesIndex;
    CDSeries* FindSeriesInBatch(const CGUID& uid) const;
    void IndexSeries() const;
    CDNonImageList<CDPresentationState> m_states;
    CDNonImageList<CDStructuredReport> m_reports;
    CDNonImageList<CDKeyNote> m_notes;
    CDNonImageList<CDOtherIOD> m_others;
    std::vector<std::unique_ptr<CDResults>> m_results;
    std::unique_ptr<IUserData> m_userData;
    mutable std::mutex m_stacksLock;
    mutable RGR<CDImageStack> m_stacks;
    mutable bool m_stacksComputed = false;
    CDComputedSlots m_computed;
};
