// CPacsStudyLoader: the study loader of studies that live on the PACS. From
// the PACS's description of a study it builds the patient tree without
// reading pixels: every image gets a lazy loader that reads it from the
// archive's network share ("CIFS" containers) or through the image proxy
// when the object model first needs it. The study's presentation states,
// key notes and exam notes come from the description too. The study
// sources derive from it and supply the study saver.
#pragma once

#include "basecraft/exceptions.h"
#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "modelcore/loadiod.h"
#include "modelcore/studyloader.h"
#include "platform/xmldom.h"

#include <memory>

class CDSeries;
class CExamNote;
class CFile;
class CImageProxyWrap;
class CPacsStudyLoader;
class IRisStudy;
class IVContextLoader;
template <class T>
class RGR;

class CStudyLoaderException : public CGException {
public:
    explicit CStudyLoaderException(const CString& message) : CGException(message) {}
    CStudyLoaderException(const CStudyLoaderException&) = default;
    CGException* CreateCopy() const override { return new CStudyLoaderException(*this); }
};

// The lazy loader of one image: its source is the image's imgref XML.
class CLoadIODFromPACS : public CDLoadIOD {
public:
    // loader: not owned; must outlive the image's first load.
    CLoadIODFromPACS(const CString& imageRef, CPacsStudyLoader* loader);
    ~CLoadIODFromPACS() override;

    // The image is read in full for its header too.
    NDcm::PART10INFO LoadPart10Info() override;
    // The stop tag is not looked at: the whole image is read.
    std::unique_ptr<NDcm::CSet> Load(NDcm::PART10INFO* info, NDcm::CTag stop) override;
    using CDLoadIOD::Load;

private:
    CPacsStudyLoader* m_loader;
};

class CPacsStudyLoader : public CDStudyLoader {
public:
    // The role text every load demands.
    static constexpr const wchar_t* kViewingRoles = L"StudyViewer|StudyCreator|StudyModifier";

    // Either description may be null; the extra set (may be none) is
    // merged into the study's values.
    CPacsStudyLoader(IXMLDOMNodePtr studyDescription, IXMLDOMNodePtr examNoteDescription,
                     std::unique_ptr<NDcm::CSet> extraSet);
    ~CPacsStudyLoader() override;
    CPacsStudyLoader(const CPacsStudyLoader&) = delete;
    CPacsStudyLoader& operator=(const CPacsStudyLoader&) = delete;

    // Each demands the viewing roles first; empty on any failure (logged).
    std::unique_ptr<CDPatient> LoadAll() override;
    std::unique_ptr<CDPatient> Load(const RG<CGUID>& seriesUIDs, const RG<CGUID>& imageUIDs) override;
    std::unique_ptr<CDImage> RetrieveThumbnail(const CDImage* image) override;
    bool CanBeSavedLocally() override { return false; }

    // The view-state loader of the study's FCE presentation state; null
    // without one. Not add-referenced.
    IVContextLoader* GetContextLoader() const;

    // The patient tree of one image with its pixel data attached; empty on
    // any failure (logged).
    std::unique_ptr<CDPatient> LoadIOD(const CString& imageRef);
    // The tree of the thumbnail image of a nexdata:img element; empty on
    // any failure (logged).
    std::unique_ptr<CDPatient> LoadThumbnail(IXMLDOMNode* img);

    // Exam notes: the patient name, study description, study date and
    // notes of the study; true when at least one note was read. Without
    // either description false, the outputs untouched.
    bool GetExamNotes(CString* patientName, CString* description, CString* studyDate, RGQ<CExamNote>* notes) const;
    bool IsExamNoteDisplayNeeded() const;
    void SetDisplayedFlag(bool displayed) { m_displayed = displayed; }

    // Binds the prefixes nexdata, dicom and dx in the process's schema
    // cache, so that documents made with it can use them in selections.
    static void BindPrefixes();

private:
    friend struct CPacsStudyLoaderTestAccess;

    std::unique_ptr<CDPatient> LoadStudyX(const RG<CGUID>& seriesUIDs, const RG<CGUID>& imageUIDs);
    std::unique_ptr<CDSeries> LoadSeriesX(RG<CGUID>* imageUIDs, bool imagesAsked, IXMLDOMNode* series,
                                          int numberOfFrames);
    std::unique_ptr<CDImage> LoadImageInfoX(IXMLDOMNode* img, const NDcm::CSet& imageTemplate, int numberOfFrames);
    bool Demand() const;

    // Image loading.
    std::unique_ptr<CDPatient> LoadImageX(IXMLDOMElement* request);
    CImageProxyWrap* GetImageProxyX() const;
    void InitProxyStreamX();
    void IssueNasMountX(IXMLDOMNode* element);
    static void InitNasMountX();

    // Presentation states and key notes.
    bool AddPresentationStatesX(CDStudy* study);
    bool AddDicomPresentationStates(IXMLDOMNodeList* iodrefs, CDStudy* study);
    bool AddRPPSPresentationState(IXMLDOMNode* iodref, CDStudy* study);
    bool AddFCEPresentationState(IXMLDOMNode* prg, CDStudy* study);
    bool AddKeyNotesX(CDStudy* study);
    bool AddDicomKeyNotes(IXMLDOMNodeList* iodrefs, CDStudy* study);
    bool AddFCEKeyNotes(CDStudy* study);

    bool GetExamNotesX(CString* patientName, CString* description, CString* studyDate, RGQ<CExamNote>* notes) const;

    bool m_displayed = true;
    std::unique_ptr<NDcm::CSet> m_extraSet;
    IXMLDOMNodePtr m_studyDescription;
    IXMLDOMNodePtr m_examNoteDescription;
    std::unique_ptr<CImageProxyWrap> m_imageProxy;
    ref_ptr<IVContextLoader> m_viewStateLoader;
    std::shared_ptr<CFile> m_containerFile;
};

// The hook through which a user interface shows the exam notes of a loaded
// study and the studies fetched for a patient. Nothing in the system
// registers one: without it showing notes does nothing.
class IExamNotesEventHandler {
public:
    IExamNotesEventHandler() = default;
    IExamNotesEventHandler(const IExamNotesEventHandler&) = default;
    IExamNotesEventHandler& operator=(const IExamNotesEventHandler&) = default;

    virtual void OnDisplayExamNotes(const CPacsStudyLoader* loader) = 0;
    virtual bool OnDisplayFetchStudies(const RGR<IRisStudy>& studies) = 0;

    // The caller keeps the handler and clears it (null) before destroying it.
    static void SetHandler(IExamNotesEventHandler* handler);
    static void DisplayExamNotes(const CPacsStudyLoader* loader);
    // False without a handler.
    static bool DisplayFetchStudies(const RGR<IRisStudy>& studies);

protected:
    virtual ~IExamNotesEventHandler() = default;
};
