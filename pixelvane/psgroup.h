// CVPresentationStateGroup: the presentation states of one study that belong
// together (same series, label, creator and creation time); it gives image
// frames their initial state from the states that refer to them and turns
// the state of image contexts into new presentation states.
// CVPresentationStateGroupDefault is the group without states, which answers
// from the display settings and the image's own attributes.
#pragma once

#include "basecraft/guid.h"
#include "pixelvane/contextloader.h"
#include "platform/oledatetime.h"
#include "tagstream/set.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CDPresentationState;
class CDStudy;
class CVGraphicLayer;

class CVPresentationStateGroup : public IVContextLoader {
public:
    // A new, empty group, counted as changed; an empty creator is the
    // logged-on user; created now.
    CVPresentationStateGroup(const CGUID& studyUID, const CString& label, const CString& description,
                             const CString& creatorName);
    // Described by (not holding) an existing state; unchanged when the state is.
    explicit CVPresentationStateGroup(const CDPresentationState* state);

    bool IsValid() const;
    bool HasChanged() const { return !m_unchanged; }

    CString GetLabel() const override;
    CGUID GetStudyUID() const override;
    CString GetDescription() const;
    CString GetCreatorName() const;
    COleDateTime GetCreationDateTime() const;
    // Also written into every held state.
    void SetLabel(const CString& label);
    void SetDescription(const CString& description);
    CGUID GetSeriesUID() const { return m_seriesUID; }
    int GetSeriesNo() const { return m_seriesNumber; }
    CString GetSeriesDescription() const { return m_seriesDescription; }
    // Also written into every held state.
    void SetSeriesInfo(const CGUID& uid, int number, const CString& description);
    // "YYYYMMDD HHhMMm" of now, with the letters H and M.
    static CString CreateAutoLabel();

    // A copy is kept unless a held state has the same SOP Instance UID.
    void AddPresentationState(const CDPresentationState* state);
    int GetPresentationStateCount() const { return static_cast<int>(m_states.size()); }
    const CDPresentationState* GetPresentationState(int index) const;
    const CDPresentationState* FindPresentationState(const CGUID& sopInstanceUID) const;
    // The state for the frame, else the state of the image it was derived from.
    const CDPresentationState* FindPresentationState(const CDImage* image, int frame) const;
    bool IsMemberOfGroup(const CDPresentationState* state) const;
    const NDcm::CSet* GetDisplayedAreaForImage(const CDImage* image, int frame) const;
    const NDcm::CSet* GetVOILUTForImage(const CDImage* image, int frame) const;
    void InvalidateCache();
    // Destroyed when no held state refers to the frame.
    void AddItemToSequence(NDcm::CTag sequence, std::unique_ptr<NDcm::CSet> item, const CDImage* image, int frame);
    int GetOrderNew() const;
    // A layer of this program's annotations at the order: "OSTREL_<order>".
    static ref_ptr<CVGraphicLayer> CreateGraphicLayer(int order);
    // A new state of this group, not yet held.
    std::unique_ptr<CDPresentationState> CreatePresentationState() const;
    // Copies of the held states into the study; false when it refused one.
    bool WriteTo(CDStudy* study) const;

    bool LoadRenderContext(CVRenderContext* context, CVDisplayedArea* area, const CDImage* image,
                           int frame) override;
    const CDModalityLUT* LoadModalityLUT(const CDImage* image, int frame) override;
    CDWindowLevel LoadWindowLevel(const CDImage* image, int frame) override;
    ref_ptr<const CDLookupTable> LoadPresentationTable(const CDImage* image, int frame) override;
    void LoadImageAnnots(ref_ptr<CVAnnot>* mask, RGR<CVAnnot>* annots, RGR<CVAnnotCLS>* cutlineSets,
                         const CDImage* image, int frame, const CVDisplayedArea& area) override;
    ref_ptr<CVAnnot> LoadDisplayShutter(const CDImage* image, int frame) override;
    NVTransform::CSizeImg GetPixelSpacing(const CDImage* image, int frame) override;
    NVTransform::CSizeImg GetUserPixelSpacing(const CDImage* image, int frame) override;
    CSize GetPixelAspectRatio(const CDImage* image, int frame) override;
    // The modified contexts.
    bool SaveImageContexts(const RGR<CVImageContext>& contexts, bool withCutlines) override;
    bool ForceSaveAllImageContexts(const RGR<CVImageContext>& contexts, bool withCutlines);

    // Whether two contexts can share one presentation state.
    static bool IsDicomCompatible(const CVImageContext* a, const CVImageContext* b);

protected:
    ~CVPresentationStateGroup() override;
    bool m_unchanged = false;

private:
    using CKey = std::pair<CGUID, int>;
    using CItemMap = std::map<CKey, const NDcm::CSet*>;

    const CDPresentationState* FindPresentationState(const CGUID& series, const CGUID& sop, int frame) const;
    const NDcm::CSet* FindItem(std::unique_ptr<CItemMap>* map, NDcm::CTag sequence, const CDImage* image,
                               int frame) const;
    void BuildMap(CItemMap* map, NDcm::CTag sequence) const;
    void SetCreationDateTime(const COleDateTime& when);
    bool SaveImageContexts(const RGR<CVImageContext>& contexts, bool withCutlines, bool force);
    // The context's annotations, persistable shutter and, when asked, cutline
    // sets as one Graphic Annotation item of the state, on a layer of its own.
    void SaveAnnotations(CDPresentationState* state, const CVImageContext& context, int frame, bool withCutlines) const;

    CGUID m_seriesUID;
    int m_seriesNumber = 0;
    CString m_seriesDescription;
    NDcm::CSet m_attributes;
    std::vector<std::unique_ptr<CDPresentationState>> m_states;
    mutable std::unique_ptr<CItemMap> m_voiMap;
    mutable std::unique_ptr<CItemMap> m_areaMap;
    mutable CGUID m_lastSeries;
    mutable CGUID m_lastSop;
    mutable int m_lastFrame = -1;
    mutable const CDPresentationState* m_lastState = nullptr;
};

class CVPresentationStateGroupDefault : public CVPresentationStateGroup {
public:
    CVPresentationStateGroupDefault();

protected:
    ~CVPresentationStateGroupDefault() override = default;
};
