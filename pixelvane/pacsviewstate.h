// CPacsViewStateLoader: the context loader over a PACS's view state of a
// study (XML): the orientation, window/level and annotations the PACS
// viewer left on each image. It only reads; saving is not supported.
#pragma once

#include "basecraft/guid.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/nexdatans.h"
#include "platform/xmldom.h"

class CDPresentationState;
class CDWindowLevel;
class CVOrient;

// Binds "nexdata" and the DICOM-XML prefixes for selections in the node's
// document. Throws _com_error(E_POINTER) for a node outside any document.
void BindViewStateXmlPrefixes(IXMLDOMNode* node);

class CPacsViewStateLoader : public IVContextLoader {
public:
    // The element may be empty: then no image has a view state.
    CPacsViewStateLoader(const CGUID& studyUID, IXMLDOMElementPtr viewState);

    CString GetLabel() const override;
    CGUID GetStudyUID() const override { return m_studyUID; }
    // Quality and displayed area from the display settings; orientation and
    // window/level from the image's view state. False (logged) on an XML
    // error.
    bool LoadRenderContext(CVRenderContext* context, CVDisplayedArea* area, const CDImage* image,
                           int frame) override;
    const CDModalityLUT* LoadModalityLUT(const CDImage* image, int frame) override;
    // Type 0 when the image has no view state. XML errors pass through.
    CDWindowLevel LoadWindowLevel(const CDImage* image, int frame) override;
    ref_ptr<const CDLookupTable> LoadPresentationTable(const CDImage* image, int frame) override;
    // Appends the image's annotations; mask and cutline sets stay untouched.
    void LoadImageAnnots(ref_ptr<CVAnnot>* mask, RGR<CVAnnot>* annots, RGR<CVAnnotCLS>* cutlineSets,
                         const CDImage* image, int frame, const CVDisplayedArea& area) override;
    ref_ptr<CVAnnot> LoadDisplayShutter(const CDImage* image, int frame) override;
    NVTransform::CSizeImg GetPixelSpacing(const CDImage* image, int frame) override;
    NVTransform::CSizeImg GetUserPixelSpacing(const CDImage* image, int frame) override;
    CSize GetPixelAspectRatio(const CDImage* image, int frame) override;
    bool SaveImageContexts(const RGR<CVImageContext>& contexts, bool withCutlines) override;
    bool Save(const CVImageContext* context, const CDPresentationState& state, bool withCutlines, bool withAnnots);

    // The selection of an image's view state; empty when either UID is no
    // valid DICOM UID, since the UIDs become part of the expression.
    static CString SelectPresentationXPath(const CString& seriesUID, const CString& sopInstanceUID);
    static CString SelectAnnotationsXPath(const CString& sopInstanceUID);

protected:
    ~CPacsViewStateLoader() override = default;

private:
    IXMLDOMNodePtr FindPresentationState(const CDImage* image) const;
    CVOrient GetDisplayAreaX(IXMLDOMNode* pr) const;
    CDWindowLevel GetWindowLevelX(IXMLDOMNode* pr) const;
    bool IsInvertedX(IXMLDOMNode* pr) const;

    CGUID m_studyUID;
    IXMLDOMElementPtr m_viewState;
};
