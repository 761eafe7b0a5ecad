// CRisDataProvider: where the thumbnail index gets its studies, series,
// images, selection and icons from. The reading screen and the worklist
// each derive one; the selector observes it through CRisDataProviderEvent.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "tagstream/tag.h"

#include <utility>

class CRisItem;

namespace NDcm {
class CSequence;
class CSet;
} // namespace NDcm

// What changed at the provider: 0 the selection or the shown images, 1 the
// whole content (rebuild), 2 the view (empty only), 4 a study's image order.
struct CRisDataProviderEvent {
    enum EKind : int { selectionChanged = 0, rebuild = 1, viewChanged = 2, imageOrderChanged = 4 };
    int m_kind;
};

class CRisDataProvider : public TSubject<CRisDataProviderEvent>, public CRefObject {
public:
    // The tag that stands for the position of an image in its series.
    static constexpr NDcm::CTag kPositionTag{0xFFFE, 0xFFFF};

    CRisDataProvider() = default;
    CRisDataProvider(const CRisDataProvider&) = delete;
    CRisDataProvider& operator=(const CRisDataProvider&) = delete;

    void AttachObserver(TIObserver<CRisDataProviderEvent>* observer) override {
        TSubject<CRisDataProviderEvent>::AttachObserver(observer);
    }
    void DetachObserver(TIObserver<CRisDataProviderEvent>* observer) override {
        TSubject<CRisDataProviderEvent>::DetachObserver(observer);
    }
    bool HasObservers() override { return TSubject<CRisDataProviderEvent>::HasObservers(); }

    virtual bool IsRemoteData() const = 0;
    virtual bool GetStudySelection(RG<CRisItem>* studies) const = 0;
    virtual void GetOrderedSeries(RG<CRisItem>* series, const CRisItem& study) const = 0;
    // (primary sort tag, ascending); kPositionTag when nothing else is known.
    virtual std::pair<NDcm::CTag, bool> GetPrimarySortTagForSeries(const CRisItem& series) {
        (void)series;
        return {kPositionTag, true};
    }
    virtual void GetOrderedImages(RG<CRisItem>* images, const CRisItem& series) const = 0;
    virtual void GetSelection(RG<CRisItem>* items) const = 0;
    virtual void SetSelection(const CRisItem& item, int frame, bool multiFrame) = 0;
    // The image's Icon Image Sequence, or one made for it; null when there is none.
    virtual const NDcm::CSequence* GetIconImageSequence(const CRisItem& image) = 0;
    // A provider that fetches on demand loads the study's series, the series' images, or the keys of images.
    virtual void QueryForSeries(CRisItem* study) { (void)study; }
    virtual void QueryForImages(CRisItem* series) { (void)series; }
    virtual void QueryImageEx(CRisItem* series, const NDcm::CSet& keys) {
        (void)series;
        (void)keys;
    }
    virtual void SortImages(CRisItem* series, NDcm::CTag tag, bool ascending) const {
        (void)series;
        (void)tag;
        (void)ascending;
    }
    virtual void UpdateStudy(CGUID studyUID) { (void)studyUID; }
    virtual void EnterViewing() {}

    void Notify(int kind) const { NotifyObservers(CRisDataProviderEvent{kind}); }

protected:
    ~CRisDataProvider() override = default;
};
