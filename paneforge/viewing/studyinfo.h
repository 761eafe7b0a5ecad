// CStudyInfo: the reading screen's own data about one loaded study: the
// context stacks its series are cut into, in paging order, the key-image
// mode with its active note, and the context loaders (presentation-state
// groups first) that new image contexts start from. It hangs on the study
// as the study's user data and dies with it.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "modelcore/study.h"
#include "paneforge/viewing/framecountreader.h"
#include "paneforge/viewing/sortorder.h"

#include <memory>
#include <vector>

class CDImage;
class CDKeyNote;
class CDPresentationState;
class CDSeries;
class CUIContextStack;
class CUIViewingMgr;
class CVPresentationStateGroup;
class IVContextLoader;

class CStudyInfo : public CDStudy::IUserData {
public:
    // Hands itself to the study, which owns it from then on.
    CStudyInfo(CDStudy* study, const CUIViewingMgr* mgr);
    ~CStudyInfo() override;
    CStudyInfo(const CStudyInfo&) = delete;
    CStudyInfo& operator=(const CStudyInfo&) = delete;

    const CDStudy& GetStudy() const { return *m_study; }
    CGUID GetStudyUID() const { return m_studyUID; }
    bool RefersStudy(const CGUID& uid) const { return m_studyUID == uid; }
    bool IsDirectView() const { return m_directView; }
    void SetDirectView(bool directView) { m_directView = directView; }
    // Called by a manager that goes before its studies.
    void ForgetViewingMgr() { m_mgr = nullptr; }

    // ---- stacks -------------------------------------------------------------------
    // Rebuilds the stacks; stacks that still show the same unit are kept.
    // A series is cut into a stack per image when an image's frame count
    // says so; a count that only the image's file can tell is read later,
    // in idle time once the study's first image is on the screen, and the
    // stacks are rebuilt if it changes the cut.
    void CreateStacks();
    // Whether frame counts are still to be read for the last rebuild.
    bool HasUnreadFrameCounts() const;
    // Reads them now (and rebuilds the stacks if they change the cut).
    void ReadFrameCounts();
    // A viewport has painted an image of the study: the counts left are
    // read in idle time from now on.
    void OnImagePainted() { m_frameCounts.Start(); }
    // The key-image stack appended in key-images-only mode, else the list
    // replaced by the series stacks.
    void GetStacks(RGR<CUIContextStack>* stacks) const;
    void GetOriginalContextStacks(RGR<CUIContextStack>* stacks) const;
    int GetStackCount() const;
    ref_ptr<CUIContextStack> FindStack(const CDImage* image, int frame) const;
    bool IsMultiFrameSeries(const CGUID& seriesUID) const;
    CSortOrder GetSeriesImageSortOrder(const CGUID& seriesUID) const;
    void SortSeriesImages(const CGUID& seriesUID, CSortOrder order, bool setByUser);
    void InvalidateDemographics();

    // ---- study editing; each rebuilds the stacks -----------------------------------
    void AddSeries(std::unique_ptr<CDSeries> series);
    std::unique_ptr<CDSeries> RemoveSeries(CDSeries* series);
    // Moves the images, front first, to the end of the series.
    bool InsertImages(CDSeries* series, RGQ<CDImage>* images);
    // Also drops the image from every key-image note.
    std::unique_ptr<CDImage> RemoveImage(CDImage* image);

    // ---- key-image notes -----------------------------------------------------------
    void AddKeyNote(std::unique_ptr<CDKeyNote> note);
    CDKeyNote* GetActiveKeyNote() const { return m_activeKeyNote; }
    void SetActiveKeyNote(CDKeyNote* note);
    bool IsKeyImagesOnly() const { return m_keyImagesOnly; }
    void SetKeyImagesOnly(bool on);
    void AddKeyFrame(CDKeyNote* note, CDImage* image, int frame);
    // Frame -1: every reference to the image.
    void RemoveKeyFrame(CDKeyNote* note, const CDImage* image, int frame);
    void RemoveKeyImages(CDSeries* series);
    // The previous note (or a new one from the prototype) becomes active;
    // null when the study has no such note.
    std::unique_ptr<CDKeyNote> RemoveKeyNote(const CGUID& uid);

    // ---- context loaders and presentation states -------------------------------------
    // The new loader becomes the default.
    void AddContextLoader(const ref_ptr<IVContextLoader>& loader);
    void RemoveContextLoader(const ref_ptr<IVContextLoader>& loader);
    // The loaders in order, then the shared default loader.
    void GetContextLoaders(RGR<IVContextLoader>* loaders) const;
    ref_ptr<IVContextLoader> GetDefaultContextLoader() const;
    void AddPresentationState(const CDPresentationState* state);
    void UpdatePresentationStateGroups(const CDStudy& study);
    void GetChangedPresentationStateGroups(RGR<CVPresentationStateGroup>* groups) const;

private:
    // Whether the series is cut per image: for the reformatted modalities
    // an image of several frames, for the others an image of other than
    // one; an image whose count is not at hand counts as one frame and,
    // when the series is not cut, goes to unread.
    bool IsPerImageSeries(const CDSeries& series, const CString& reformattedModalities,
                          std::vector<CFrameCountReader::SImage>* unread) const;
    void SortLoadersByCreation();

    CUIViewingMgr* m_mgr;
    CDStudy* m_study;
    CGUID m_studyUID;
    std::vector<ref_ptr<CUIContextStack>> m_stacks;
    bool m_directView = false;
    bool m_keyImagesOnly = false;
    CDKeyNote* m_activeKeyNote = nullptr;
    ref_ptr<CUIContextStack> m_keyImageStack;
    std::vector<ref_ptr<IVContextLoader>> m_loaders;
    CFrameCountReader m_frameCounts;
};

// A new key-image note for the study from "KeyNotePrototype.xml" in the
// application data folder (empty without a readable file), its observer the
// user when the file names none; null when the study refuses it.
CDKeyNote* CreateKeyNoteFromPrototype(CDStudy* study);
