/*
 * Answers context-loader requests for an image from the XML view state of its study.
 * FindPresentationState is the way into the XML: it builds an XPath from the image's UIDs and
 * returns the matching pr element, from which orientation, window/level and annotations are read;
 * modality LUT, pixel spacing and aspect ratio come from the image itself. The expressions use the
 * prefixes nexdata and dicom, which must already be bound in the document:
 * BindViewStateXmlPrefixes does that, and the loader does not call it. XML access can throw
 * _com_error, which LoadRenderContext and LoadImageAnnots log.
 */
#include "pixelvane/pacsviewstate.h"

#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "modelcore/image.h"
#include "modelcore/lookuptable.h"
#include "modelcore/series.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/annot.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/orient.h"
#include "pixelvane/pacsrepair.h"
#include "pixelvane/rendercontext.h"
#include "platform/cruntime.h"
#include "tagstream/dicomxml.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <cwchar>
#include <sstream>

namespace {

const NDcm::CTag kViewStateAnnotType{0x4105, 0x1001};

CString ComErrorText(const _com_error& e) {
    std::wostringstream text;
    text << e;
    return CString(text.str().c_str());
}

// Whole degrees as an integer; what does not start with one reads as 0.
long ReadDegrees(const CString& text) {
    const long value = std::wcstol(text.GetString(), nullptr, 10);
    return value;
}

} // namespace

void BindViewStateXmlPrefixes(IXMLDOMNode* node) {
    NDcm::BindDicomXmlPrefixes(node);
    IXMLDOMDocument2Ptr document(node->get_ownerDocument());
    if (!document) throw _com_error(E_POINTER);
    // SelectionNamespaces is one string for the whole document and setting it replaces the old
    // value, so the bindings already there are read first and the new one is appended after a
    // space. When nexdata is bound already the string is left alone, so repeated calls do not make
    // it grow.
    CString bindings = document->getProperty(L"SelectionNamespaces");
    if (bindings.Find(L"xmlns:nexdata=") >= 0) return;
    if (!bindings.IsEmpty()) bindings += L' ';
    bindings += CString(L"xmlns:nexdata='") + STR_NEXDATA_XML_NAMESPACE + L"'";
    document->setProperty(L"SelectionNamespaces", bindings);
}

CPacsViewStateLoader::CPacsViewStateLoader(const CGUID& studyUID, IXMLDOMElementPtr viewState)
    : m_studyUID(studyUID), m_viewState(std::move(viewState)) {}

CString CPacsViewStateLoader::GetLabel() const { return L"View State"; }

CString CPacsViewStateLoader::SelectPresentationXPath(const CString& seriesUID, const CString& sopInstanceUID) {
    // A UID is digits and dots: anything else (a quote above all) would
    // change the expression, so such an image simply has no view state.
    if (!CGUID::IsValidDicomUID(CGUID(seriesUID)) || !CGUID::IsValidDicomUID(CGUID(sopInstanceUID))) return CString();
    // Picks the pr element whose Referenced Series Sequence (0008,1115) names the series UID
    // (0020,000E) and, in the nested Referenced Image Sequence (0008,1140), the image's SOP
    // instance UID (0008,1155). The leading // searches the whole document, not just the part
    // below the node it is run on.
    return CString(L"//nexdata:prg/nexdata:pr[dicom:set/dicom:seq[@tag='00081115']/dicom:set/"
                   L"dicom:el[@tag='0020000E' and text()='") +
           seriesUID +
           L"'] and dicom:set/dicom:seq[@tag='00081115']/dicom:set/dicom:seq[@tag='00081140']/dicom:set/"
           L"dicom:el[@tag='00081155' and text()='" +
           sopInstanceUID + L"']]";
}

CString CPacsViewStateLoader::SelectAnnotationsXPath(const CString& sopInstanceUID) {
    if (!CGUID::IsValidDicomUID(CGUID(sopInstanceUID))) return CString();
    // The leading .// keeps the search below the pr node it is run on. The whole Graphic
    // Annotation Sequence (0070,0001) is selected as soon as one of its items refers to the image.
    return CString(L".//dicom:set/dicom:seq[@tag='00700001' and dicom:set/dicom:seq[@tag='00081140']/dicom:set/"
                   L"dicom:el[@tag='00081155' and text()='") +
           sopInstanceUID + L"']]";
}

IXMLDOMNodePtr CPacsViewStateLoader::FindPresentationState(const CDImage* image) const {
    if (!m_viewState || !image) return IXMLDOMNodePtr();
    const CDSeries* series = image->GetSeries();
    // An image attached to a series uses that series' UID; one without falls back to its own tag.
    const CString seriesUID =
        series ? series->GetInstanceUID().ToString() : image->GetString(NDcm::tagSeriesInstanceUID);
    const CString xpath = SelectPresentationXPath(seriesUID, image->GetInstanceUID().ToString());
    if (xpath.IsEmpty()) return IXMLDOMNodePtr();
    return m_viewState->selectSingleNode(xpath);
}

CVOrient CPacsViewStateLoader::GetDisplayAreaX(IXMLDOMNode* pr) const {
    IXMLDOMNodePtr flip = pr->selectSingleNode(L"dicom:set/dicom:el[@tag='00700041']");
    IXMLDOMNodePtr rotation = pr->selectSingleNode(L"dicom:set/dicom:el[@tag='00700042']");
    if (!flip || !rotation) {
        NGEventLog::LogIf(NGEventLog::Warning, 13271,
                          NGEventLog::CMessage(L"Missing Horizontal Flip or image rotation info in pacs fce data."));
        return CVOrient();
    }
    // A signed modulo: -90 degrees is three clockwise quarter turns, not one.
    const long quarter = ReadDegrees(rotation->get_text()) / 90;
    const int turns = static_cast<int>(((quarter % 4) + 4) % 4);
    return CVOrient(turns, flip->get_text() == L"Y");
}

CDWindowLevel CPacsViewStateLoader::GetWindowLevelX(IXMLDOMNode* pr) const {
    if (!pr) return CDWindowLevel(WT_NONE);
    IXMLDOMNodePtr voi = pr->selectSingleNode(L"dicom:set/dicom:seq[@tag='00283110']");
    if (!voi) return CDWindowLevel(WT_NONE);
    // Window width (0028,1051) and center (0028,1050) count as a pair: when the sequence or either
    // value is absent, the result is WT_NONE rather than a half-filled window.
    IXMLDOMNodePtr width = voi->selectSingleNode(L"dicom:set/dicom:el[@tag='00281051']");
    IXMLDOMNodePtr center = voi->selectSingleNode(L"dicom:set/dicom:el[@tag='00281050']");
    if (!width || !center) return CDWindowLevel(WT_NONE);
    // The number at the start counts: of "40\50" only 40.
    const CString centerText = center->get_text();
    const CString widthText = width->get_text();
    const double c = NPlat::WideToDoubleC(centerText.GetString(), nullptr);
    const double w = NPlat::WideToDoubleC(widthText.GetString(), nullptr);
    return CDWindowLevel(CDMinMaxPrime::FromCW(c, w), WT_DICOM, CString());
}

bool CPacsViewStateLoader::IsInvertedX(IXMLDOMNode* pr) const {
    IXMLDOMNodePtr shape = pr->selectSingleNode(L"dicom:set/dicom:el[@tag='20500020']");
    return shape && shape->get_text() == L"INVERSE";
}

bool CPacsViewStateLoader::LoadRenderContext(CVRenderContext* context, CVDisplayedArea* area, const CDImage* image,
                                             int) {
    try {
        const CVDisplaySettings& settings = CVDisplaySettingsMgr::Instance()->GetSettings(image);
        context->SetQuality(settings.GetQuality());
        // The default orientation stands for an image without a view state; that case is logged as
        // information and is no failure.
        CVOrient orient;
        if (IXMLDOMNodePtr pr = FindPresentationState(image)) {
            orient = GetDisplayAreaX(pr.GetInterfacePtr());
            context->SetOrient(orient);
            context->SetWindowLevel(GetWindowLevelX(pr.GetInterfacePtr()));
        } else {
            NGEventLog::LogIf(NGEventLog::Information, 13269,
                              NGEventLog::CMessage(L"%1: no reference found in presentation state group for image")
                                  << (image ? image->GetInstanceUID().ToString() : CString()));
        }
        // The area comes last because it depends on the orientation found above.
        area->ReadFrom(image, settings.GetZoom(), orient);
        area->WriteTo(context);
        return true;
    } catch (const _com_error& e) {
        NGEventLog::LogIf(NGEventLog::Error, 13270,
                          NGEventLog::CMessage(L"Failed loading pacs rendercontext: %1") << ComErrorText(e));
        return false;
    }
}

const CDModalityLUT* CPacsViewStateLoader::LoadModalityLUT(const CDImage* image, int) {
    return image ? &image->GetModalityLUT() : nullptr;
}

CDWindowLevel CPacsViewStateLoader::LoadWindowLevel(const CDImage* image, int) {
    IXMLDOMNodePtr pr = FindPresentationState(image);
    return GetWindowLevelX(pr ? pr.GetInterfacePtr() : nullptr);
}

ref_ptr<const CDLookupTable> CPacsViewStateLoader::LoadPresentationTable(const CDImage*, int) { return nullptr; }

void CPacsViewStateLoader::LoadImageAnnots(ref_ptr<CVAnnot>*, RGR<CVAnnot>* annots, RGR<CVAnnotCLS>*,
                                           const CDImage* image, int, const CVDisplayedArea& area) {
    try {
        IXMLDOMNodePtr pr = FindPresentationState(image);
        if (!pr) return;
        // The image is not null and its UID is valid here, since FindPresentationState returns
        // nothing otherwise; the expression is therefore not empty.
        const CString xpath = SelectAnnotationsXPath(image->GetInstanceUID().ToString());
        IXMLDOMNodePtr sequence = pr->selectSingleNode(xpath);
        if (!sequence) return;
        // The path matches items of any sequence nested in an item, not just text and graphic
        // objects. What converts to no set or yields no annotation is skipped by the null tests
        // below.
        IXMLDOMNodeListPtr items = sequence->selectNodes(L".//dicom:set/dicom:seq/dicom:set");
        const CString textKeyword = NVAnnot::TypeToString(NVAnnot::TYPE_TEXT, NVAnnot::ROI_NONE);
        for (long i = 0; i < items->get_length(); ++i) {
            IXMLDOMElementPtr element(items->get_item(i));
            if (!element) continue;
            const std::unique_ptr<NDcm::CSet> set = NDcm::Xml2Dcm(element.GetInterfacePtr());
            if (!set) continue;
            const CString keyword = set->GetString(kViewStateAnnotType);
            // Plain text, which is also assumed when the type keyword is missing, takes the same
            // route as in the repair of presentation states and is centred; other types go to the
            // annotation factory with the displayed area.
            ref_ptr<CVAnnot> annot = keyword.IsEmpty() || keyword == textKeyword
                                         ? CPacsRepairPR::CreateTextAnnot(*set)
                                         : CVAnnot::CreateAnnotFrom(*set, area);
            if (annot) annots->Add(annot.get());
        }
    } catch (const _com_error& e) {
        NGEventLog::LogIf(NGEventLog::Error, 13268,
                          NGEventLog::CMessage(L"Could not format PACS annots for image %1, com error: %2")
                              << (image ? image->GetInstanceUID().ToString() : CString()) << ComErrorText(e));
    }
}

ref_ptr<CVAnnot> CPacsViewStateLoader::LoadDisplayShutter(const CDImage*, int) { return nullptr; }

NVTransform::CSizeImg CPacsViewStateLoader::GetPixelSpacing(const CDImage* image, int) {
    double x = 0, y = 0;
    if (!image || !image->GetPixelSpacing(&x, &y)) return {};
    return {x, y};
}

NVTransform::CSizeImg CPacsViewStateLoader::GetUserPixelSpacing(const CDImage*, int) { return {}; }

CSize CPacsViewStateLoader::GetPixelAspectRatio(const CDImage* image, int) {
    CSize ratio;
    if (!image || !image->GetPixelAspectRatio(&ratio)) return CSize(0, 0);
    return ratio;
}

bool CPacsViewStateLoader::SaveImageContexts(const RGR<CVImageContext>&, bool) { return false; }

bool CPacsViewStateLoader::Save(const CVImageContext*, const CDPresentationState&, bool, bool) { return false; }
