// CUIViewingMgr: the viewing manager of one desktop's reading screen. It
// makes and finds the study infos of the studies on screen, answers the
// key-image questions, keeps the viewing scope and the viewports' mask
// kind, routes context loaders to their study's info, and holds the
// subjects through which areas and modules learn of study changes.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/guid.h"
#include "basecraft/messages.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "layoutrules/treedef.h"
#include "paneforge/viewing/viewingmsgs.h"
#include "pixelvane/imagemgr.h"

#include <memory>

class CDCodedItem;
class CDImage;
class CDKeyNote;
class CDPresentationState;
class CDStudy;
class CStudyInfo;
class CUIContextStack;
class CUIViewContextCmdBase;
class CUIViewingArea;
class CUIViewport;
class CVImageContext;
class CVPresentationStateGroup;
class IVContextLoader;

// The mask the viewports draw.
enum EUIMaskType : int { maskNone = -1, maskShutter = 0, maskInvertedWindowROI = 1 };

// The state of the key-images-only control.
enum EKeyImageOnlyControl { keyImagesNone = 1, keyImagesOff = 2, keyImagesOn = 3, keyImagesMixed = 4 };

class CUIViewingMgr : public CVImageMgr,
                      public TSubject<CUIMsgStudyChanged>,
                      public TSubject<CUIMsgSelectStudy>,
                      public TSubject<CUIMsgSelectImage>,
                      public TSubject<CUIMsgKeyImageModeChanged>,
                      public TSubject<CUIMsgKeyNoteControls> {
public:
    CUIViewingMgr() = default;
    // Empties the annotation clipboard; study infos that outlive the
    // manager forget it.
    ~CUIViewingMgr() override;

    using CVImageMgr::AttachObserver;
    using CVImageMgr::DetachObserver;
    using TSubject<CUIMsgStudyChanged>::AttachObserver;
    using TSubject<CUIMsgStudyChanged>::DetachObserver;
    using TSubject<CUIMsgSelectStudy>::AttachObserver;
    using TSubject<CUIMsgSelectStudy>::DetachObserver;
    using TSubject<CUIMsgSelectImage>::AttachObserver;
    using TSubject<CUIMsgSelectImage>::DetachObserver;
    using TSubject<CUIMsgKeyImageModeChanged>::AttachObserver;
    using TSubject<CUIMsgKeyImageModeChanged>::DetachObserver;
    using TSubject<CUIMsgKeyNoteControls>::AttachObserver;
    using TSubject<CUIMsgKeyNoteControls>::DetachObserver;

    // ---- settings and scope ------------------------------------------------------
    void AllowMarkImages(bool allow) { m_markImagesAllowed = allow; }
    bool IsAllowedToMarkImages() const { return m_markImagesAllowed; }
    EUIMaskType GetViewportMaskType() const { return m_maskType; }
    void SetViewportMaskType(EUIMaskType type) { m_maskType = type; }
    EScope GetScope() const { return m_scope; }
    EScope GetScopeMax() const { return m_scopeMax; }
    // A maximum of 0 keeps the present one; the scope never exceeds it.
    void SetScope(EScope scope, EScope maximum);
    // Keeps the desktop's user key; "MaskType" chooses the mask kind.
    void SetKeys(const CGKey& key);

    // ---- study infos ---------------------------------------------------------------
    // The study's own info, made (and attached to the study) when it has none.
    CStudyInfo& GetStudyInfo(const CDStudy& study);
    CStudyInfo* FindStudyInfo(const CGUID& studyUID) const;
    void RemoveStudyInfo(const CStudyInfo* info);
    ref_ptr<CUIContextStack> FindStack(CDImage* image, int frame);
    // The contexts of every series stack of the study, whatever its mode.
    void GetOriginalContexts(RGR<CVImageContext>* contexts, const CDStudy* study);

    // ---- notifications ---------------------------------------------------------------
    void NotifyObservers(const CDStudy* study, EDataChange change);
    void NotifyRefreshStudy(const CDStudy* study) { NotifyObservers(study, dataChangeRefresh); }
    void NotifyRefreshImage(const CDImage* image, bool flag);
    void NotifyAddPresentationState(const CDPresentationState* state);
    void NotifyDeleteStudy(CDStudy* study);
    void DestroyAll();
    void NotifyDeleteKeyNote(CDKeyNote*) {}

    // ---- key-image notes ---------------------------------------------------------------
    CDKeyNote* GetActiveKeyNote(const CDStudy* study);
    bool IsModeKeyImagesOnly(const CDStudy* study);
    // With scope All every study is toggled and the study is not used.
    void SetModeKeyImagesOnly(const CDStudy* study, bool on);
    EKeyImageOnlyControl GetKeyImagesOnlyStatus(const CDStudy* study);
    // Only a note made since the study was loaded.
    bool DeleteActiveKeyNote(CDStudy* study);
    bool ModifyActiveKeyNote(CDStudy* study, const CDCodedItem& title, const CString& description);
    bool CanMarkKeyFrame(CDImage* image) const;
    // Among the notes whose instance or series UID is listed (all notes
    // for an empty list) the one with the latest content date-time, the
    // first one on a tie; null when none qualifies.
    static CDKeyNote* GetMainKeyNote(const CDStudy& study, const RG<CGUID>& uids);

    // ---- commands ------------------------------------------------------------------------
    // Applies the command, cloned, to each of the contexts as one undoable
    // step of the area's processor (an asynchronous command runs on the
    // area's active viewport); false without command, area or context, or
    // when the processor refused it.
    bool ProcessCommand(std::unique_ptr<CUIViewContextCmdBase> command, CUIViewingArea* area,
                        const RG<CVImageContext*>& contexts) const;
    // Applies the command, cloned, to the image contexts of the scope around
    // the viewport (only its own when it is pinned) through its viewing
    // area's processor; false when nothing took it.
    bool ProcessScopedCommandImpl(std::unique_ptr<CUIViewContextCmdBase> command, CUIViewport* viewport,
                                  EScope scope) const;

    // ---- context loaders, routed to the study's info -----------------------------------
    void GetContextLoaders(RGR<IVContextLoader>* loaders, const CGUID& studyUID) const;
    void GetContextLoaders(RGR<IVContextLoader>* loaders, const CVImageContext& context) const;
    void AddContextLoader(const ref_ptr<IVContextLoader>& loader);
    void RemoveContextLoader(const ref_ptr<IVContextLoader>& loader);
    void GetChangedPresentationStateGroups(RGR<CVPresentationStateGroup>* groups, const CGUID& studyUID) const;

private:
    bool IsKeyFrame(const CDImage* image, int frame);
    EKeyImageOnlyControl GetAggregateStatus() const;

    bool m_markImagesAllowed = false;
    EScope m_scope = SCOPE_NOT_GIVEN;
    EScope m_scopeMax = SCOPE_ALL;
    EUIMaskType m_maskType = maskShutter;
    CGKey m_key;
    RG<CStudyInfo*> m_studyInfos;
};
