// CViewingDataProvider: the thumbnail index's view of a reading screen: the
// studies selected in the viewing area's manager, their series and images
// in the order the viewer shows them, the images of the viewports as the
// selection, icons from the data or made from the pixels, and sorting as an
// undoable view command.
#pragma once

#include "basecraft/guid.h"
#include "platform/geometry.h"
#include "paneforge/viewing/thumbnails/risdataprovider.h"
#include "paneforge/viewing/viewingmsgs.h"
#include "pixelvane/viewmessages.h"

#include <map>
#include <memory>
#include <set>

class CDImage;
class CDStudy;
class CUIViewingArea;
class CUIViewingMgr;

class CViewingDataProvider : public CRisDataProvider,
                             public TIObserver<CUIMsgSelectStudy>,
                             public TIObserver<CVMsgActiveViewingContext>,
                             public TIObserver<CUIMsgStudyChanged> {
public:
    // The area must have a viewing manager, which must outlive the provider.
    explicit CViewingDataProvider(CUIViewingArea* area);

    bool IsRemoteData() const override { return false; }
    bool GetStudySelection(RG<CRisItem>* studies) const override;
    void GetOrderedSeries(RG<CRisItem>* series, const CRisItem& study) const override;
    std::pair<NDcm::CTag, bool> GetPrimarySortTagForSeries(const CRisItem& series) override;
    void GetOrderedImages(RG<CRisItem>* images, const CRisItem& series) const override;
    void GetSelection(RG<CRisItem>* items) const override;
    void SetSelection(const CRisItem& item, int frame, bool multiFrame) override;
    const NDcm::CSequence* GetIconImageSequence(const CRisItem& image) override;
    void SortImages(CRisItem* series, NDcm::CTag tag, bool ascending) const override;
    void UpdateStudy(CGUID studyUID) override;

    void OnNotify(const CUIMsgSelectStudy& message) override;
    void OnNotify(const CVMsgActiveViewingContext& message) override;
    void OnNotify(const CUIMsgStudyChanged& message) override;

    bool IgnoresStoredIcons() const { return m_ignoreStoredIcons; }
    CSize GetIconSize() const { return CSize(m_iconWidth, m_iconHeight); }

    // The tag of a sort key, kPositionTag for a key outside the table; and back (0 for an unknown tag).
    static NDcm::CTag SortKeyTag(int sortKey);
    static int SortKeyOfTag(NDcm::CTag tag);

protected:
    ~CViewingDataProvider() override;

private:
    CUIViewingMgr* Mgr() const;
    // The image's icon made from its pixels and kept under the UID; null when none can be made.
    const NDcm::CSequence* MakeIcon(const CGUID& uid, const CDImage* image);

    CUIViewingArea* m_area;
    RG<CDStudy*> m_selectedStudies;
    // Icons made from the pixels, and stored ones read apart from their image, by image UID.
    std::map<CGUID, std::unique_ptr<NDcm::CSequence>> m_madeIcons;
    // Images read apart whose file gave no icon (gone, unreadable, no pixels).
    std::set<CGUID> m_noIcon;
    bool m_ignoreStoredIcons = false;
    int m_iconWidth = 128;
    int m_iconHeight = 128;
};
