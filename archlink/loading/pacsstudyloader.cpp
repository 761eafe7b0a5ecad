/*
 * Turns the XML description of a study into a patient tree and fetches the image data later, one
 * image at a time. Load checks the user's roles, prepares the proxy stream and hands over to
 * LoadStudyX, which goes down through series and images, passing default values along, and adds
 * key notes and presentation states once the images are in place. Each image carries a
 * CLoadIODFromPACS, which holds the image's storage reference as XML text and calls back into the
 * loader's LoadIOD when the data is needed. The inner methods report trouble by throwing; Load and
 * RetrieveThumbnail turn that into a log entry and null.
 */
#include "archlink/loading/pacsstudyloader.h"

#include "archlink/archivefile/pacstags.h"
#include "archlink/loading/imageproxy.h"
#include "archlink/loading/loadingutil.h"
#include "archlink/session/pacsresponse.h"
#include "authority/permission.h"
#include "basecraft/schemacache.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "pixelvane/contextloader.h"
#include "platform/file.h"
#include "tagstream/dicomxml.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

using NPacsLoading::ComErrorText;
using NPacsLoading::ReadElementSet;

namespace {

// Passed where a call needs no UIDs or no tags; they live for the process.
const RG<CGUID>& EmptyUIDs() {
    // Allocated on first use and never deleted, so the reference stays good even while other
    // statics are being destroyed at exit.
    static const RG<CGUID>* s_list = new RG<CGUID>;
    return *s_list;
}

const RG<NDcm::CTag>& EmptyTags() {
    static const RG<NDcm::CTag>* s_list = new RG<NDcm::CTag>;
    return *s_list;
}

// Leaves *out untouched when the tag is missing or unreadable, so a caller can put its default
// there first: frames stays 1 if the study gives no number.
bool ReadInt(const NDcm::CSet& set, NDcm::CTag tag, int* out) {
    int value = 0;
    if (!set.FindValue(tag) || !set.GetValue(tag, &value)) return false;
    *out = value;
    return true;
}

bool HasValidUID(const NDcm::CSet& set, NDcm::CTag tag) { return CGUID(set.GetString(tag)).IsValid(); }

// Takes the UID out of the list; false when it is not there.
bool TakeUID(RG<CGUID>* list, const CGUID& uid) {
    // Removes just the first match and returns at once, since RemoveAt shifts the later entries. A
    // UID listed twice has to be taken twice.
    for (int i = 0; i < list->GetSize(); ++i)
        if ((*list)[i] == uid) {
            list->RemoveAt(i);
            return true;
        }
    return false;
}

CGUID UIDAttribute(IXMLDOMNode* element) {
    CString text;
    IXMLDOMElementPtr(element)->getAttribute(L"uid", &text);
    return CGUID(text);
}

} // namespace

// The base class keeps the imgref XML in place of a URL; Load gets it back through GetURL and
// passes it to LoadIOD.
CLoadIODFromPACS::CLoadIODFromPACS(const CString& imageRef, CPacsStudyLoader* loader)
    : CDLoadIOD(imageRef), m_loader(loader) {}

CLoadIODFromPACS::~CLoadIODFromPACS() = default;

NDcm::PART10INFO CLoadIODFromPACS::LoadPart10Info() {
    NDcm::PART10INFO info;
    // The returned set is dropped; just the filled info is wanted. When no image could be read,
    // info keeps its initial values.
    Load(&info);
    return info;
}

std::unique_ptr<NDcm::CSet> CLoadIODFromPACS::Load(NDcm::PART10INFO* info, NDcm::CTag) {
    NDcm::PART10INFO local;
    if (!info) info = &local;
    auto result = std::make_unique<NDcm::CSet>();
    // The patient owns the image found in it, so the image pointer is good only until this method
    // returns.
    std::unique_ptr<CDPatient> patient = m_loader->LoadIOD(GetURL());
    CDImage* image = NPacsLoading::FirstImage(patient.get());
    if (!image) return nullptr;
    info->m_sopClassUID = image->GetClassUID();
    info->m_sopInstanceUID = image->GetInstanceUID();
    info->m_transferSyntaxUID = image->GetTransferSyntax();
    image->CopyValuesTo(result.get());
    // The UID in the data set wins over the one the image reports. If the set has no valid one,
    // the image's is written into it, so that set and info agree afterwards; with neither, the
    // load fails. The instance UID below follows the same rule.
    if (HasValidUID(*result, NDcm::tagSOPClassUID)) {
        info->m_sopClassUID = CGUID(result->GetString(NDcm::tagSOPClassUID));
    } else if (!info->m_sopClassUID.IsValid()) {
        NPacsLoading::LogIfOn(
            NGEventLog::Error, 13372,
            NGEventLog::CMessage(L"Missing Class UID in data set and Part10 info, could not Load image from PACS"));
        return nullptr;
    } else {
        result->InsertValue(NDcm::tagSOPClassUID, info->m_sopClassUID);
    }
    if (HasValidUID(*result, NDcm::tagSOPInstanceUID)) {
        info->m_sopInstanceUID = CGUID(result->GetString(NDcm::tagSOPInstanceUID));
    } else if (!info->m_sopInstanceUID.IsValid()) {
        NPacsLoading::LogIfOn(
            NGEventLog::Error, 13373,
            NGEventLog::CMessage(L"Missing Instance UID in data set and Part10 info, could not Load image from PACS"));
        return nullptr;
    } else {
        result->InsertValue(NDcm::tagSOPInstanceUID, info->m_sopInstanceUID);
    }
    return result;
}

CPacsStudyLoader::CPacsStudyLoader(IXMLDOMNodePtr studyDescription, IXMLDOMNodePtr examNoteDescription,
                                   std::unique_ptr<NDcm::CSet> extraSet)
    : m_extraSet(std::move(extraSet)), m_studyDescription(std::move(studyDescription)),
      m_examNoteDescription(std::move(examNoteDescription)) {}

// Releases the members last declared first, the same order in which C++ would destroy them. The
// view-state loader thus goes before the description it was made from.
CPacsStudyLoader::~CPacsStudyLoader() {
    m_containerFile.reset();
    m_viewStateLoader = nullptr;
    m_imageProxy.reset();
    m_examNoteDescription.Release();
    m_studyDescription.Release();
    m_extraSet.reset();
}

void CPacsStudyLoader::BindPrefixes() {
    NPacsResponse::BindPrefixes();
    CGXMLSchemaCache::Instance()->AddNamespace(L"dicom", NDcm::STR_DICOM_XML_NAMESPACE);
}

// Null until AddFCEPresentationState has run. This object holds the reference, so the pointer must
// not be used after the loader is gone or has loaded an FCE state again.
IVContextLoader* CPacsStudyLoader::GetContextLoader() const { return m_viewStateLoader.get(); }

bool CPacsStudyLoader::Demand() const {
    CPrincipalPermission permission(kViewingRoles);
    if (permission.Demand()) return true;
    NPrincipalPermissionUtils::DisplayNotAuthorizedMessage();
    return false;
}

std::unique_ptr<CDPatient> CPacsStudyLoader::LoadAll() {
    if (!Demand()) return nullptr;
    // Empty lists mean no filter, so everything is loaded. Load demands the roles a second time.
    return Load(EmptyUIDs(), EmptyUIDs());
}

std::unique_ptr<CDPatient> CPacsStudyLoader::Load(const RG<CGUID>& seriesUIDs, const RG<CGUID>& imageUIDs) {
    if (!Demand()) return nullptr;
    try {
        // Runs inside the try, so a failure to set up the stream is also logged and gives null. If
        // LoadStudyX throws, its unique pointers free the half-built tree.
        InitProxyStreamX();
        return LoadStudyX(seriesUIDs, imageUIDs);
    } catch (const CGException& e) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12936,
                              NGEventLog::CMessage(L"An exception occurred while loading a pacs study: %1")
                                  << e.ToString());
    } catch (const _com_error& e) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12937,
                              NGEventLog::CMessage(L"COM error occurred in Image Proxy: %1") << ComErrorText(e));
    }
    return nullptr;
}

std::unique_ptr<CDPatient> CPacsStudyLoader::LoadStudyX(const RG<CGUID>& seriesUIDs, const RG<CGUID>& imageUIDs) {
    if (!m_studyDescription) throw CStudyLoaderException(L"Internal error: study could not be loaded");
    IXMLDOMNodePtr studyElement = m_studyDescription->selectSingleNode(L"./nexdata:study");
    std::unique_ptr<NDcm::CSet> studySet = ReadElementSet(studyElement);
    if (!studySet) throw CStudyLoaderException(L"Study is empty; study not available on short term storage");
    // Has to come before Init, which builds the study from this set.
    if (m_extraSet) studySet->InsertSet(*m_extraSet);
    // The frame count is handed down as a default: study, then series, then image. With 1 here and
    // 30 in the series, an image without its own number gets 30, and one that says 12 keeps 12.
    int frames = 1;
    ReadInt(*studySet, NPacs::tagNumberOfFrames, &frames);

    auto study = std::make_unique<CDStudy>();
    study->Init(false, EmptyUIDs(), *studySet, EmptyTags());
    IXMLDOMNodeListPtr seriesList =
        m_studyDescription->selectNodes(L"//nexdata:getstudydataresponse/nexdata:study/nexdata:series");
    // Working copies, because TakeUID uses them up. The image list is shared by all series, so a
    // UID found in one is no longer looked for in the next.
    RG<CGUID> remainingSeries = seriesUIDs;
    RG<CGUID> remainingImages = imageUIDs;
    // Noted before the lists shrink: later, an empty list could mean either that nothing was asked
    // for or that everything has been found.
    const bool seriesAsked = !seriesUIDs.IsEmpty();
    const bool imagesAsked = !imageUIDs.IsEmpty();
    for (long i = 0; seriesList && i < seriesList->get_length(); ++i) {
        // Stops early once a filter is used up: with two series asked for out of forty, the rest
        // are not parsed after the second is found.
        if ((seriesAsked && remainingSeries.IsEmpty()) || (imagesAsked && remainingImages.IsEmpty())) break;
        IXMLDOMNodePtr element = seriesList->get_item(i);
        if (seriesAsked && !TakeUID(&remainingSeries, UIDAttribute(element))) continue;
        std::unique_ptr<CDSeries> series = LoadSeriesX(&remainingImages, imagesAsked, element, frames);
        // A series can be empty when the image filter matched none of its images; it is then left
        // out.
        if (!series->IsEmpty()) study->AddSeriesAtEnd(std::move(series)); // sorted once below
    }
    study->SortSeries();
    // Comes after the series loop, because inline key notes look up their images in the study. A
    // false result does not stop the load, but an exception does.
    AddKeyNotesX(study.get());
    AddPresentationStatesX(study.get());
    auto patient = std::make_unique<CDPatient>();
    patient->AddStudy(std::move(study));
    return patient;
}

std::unique_ptr<CDSeries> CPacsStudyLoader::LoadSeriesX(RG<CGUID>* imageUIDs, bool imagesAsked, IXMLDOMNode* element,
                                                        int numberOfFrames) {
    std::unique_ptr<NDcm::CSet> seriesSet = ReadElementSet(element);
    // A series without its own set is built from the study's values alone.
    if (!seriesSet) seriesSet = std::make_unique<NDcm::CSet>();
    ReadInt(*seriesSet, NPacs::tagNumberOfFrames, &numberOfFrames);
    NDcm::CSet imageTemplate;
    RG<NDcm::CTag> imageTags;
    for (NDcm::CTag tag : {NDcm::tagRows, NDcm::tagColumns, NDcm::tagImageType, NDcm::tagInstanceNumber})
        imageTags.Add(tag);
    // Collects the four values that a series may give on behalf of its images; LoadImageInfoX
    // inserts them into each image's set.
    imageTemplate.InsertValues(*seriesSet, imageTags);
    // Makes sure both tags are present before Init, empty where the series gave none; existing
    // values stay.
    for (NDcm::CTag tag : {NDcm::tagFrameOfReferenceUID, NDcm::tagSeriesDescription})
        if (!seriesSet->FindValue(tag)) seriesSet->InsertEmptyValue(tag);

    auto series = std::make_unique<CDSeries>();
    series->Init(false, EmptyUIDs(), *seriesSet, EmptyTags());
    IXMLDOMNodeListPtr images = element->selectNodes(L"nexdata:img");
    for (long i = 0; images && i < images->get_length(); ++i) {
        if (imagesAsked && imageUIDs->IsEmpty()) break;
        IXMLDOMNodePtr img = images->get_item(i);
        if (imagesAsked && !TakeUID(imageUIDs, UIDAttribute(img))) continue;
        series->AddImage(LoadImageInfoX(img, imageTemplate, numberOfFrames), CGUID());
    }
    series->SortImages();
    return series;
}

std::unique_ptr<CDImage> CPacsStudyLoader::LoadImageInfoX(IXMLDOMNode* img, const NDcm::CSet& imageTemplate,
                                                          int numberOfFrames) {
    std::unique_ptr<NDcm::CSet> imageSet = ReadElementSet(img);
    if (!imageSet) imageSet = std::make_unique<NDcm::CSet>();
    IXMLDOMNodePtr imageRef = img->selectSingleNode(L"nexdata:imgref");
    // An image without its storage reference cannot be read: a null node, as a COM error.
    if (!imageRef) NPlat::ThrowComError(E_POINTER, L"nexdata:img without nexdata:imgref");
    // The uid attribute steps in just when the element set has no valid instance UID of its own.
    if (!HasValidUID(*imageSet, NDcm::tagSOPInstanceUID)) {
        CString uid;
        IXMLDOMElementPtr(img)->getAttribute(L"uid", &uid);
        imageSet->InsertValue(NDcm::tagSOPInstanceUID, uid);
    }
    // Only whether the number is there matters; the value read is not used.
    int frames = 0;
    if (!ReadInt(*imageSet, NPacs::tagNumberOfFrames, &frames))
        imageSet->InsertValue(NPacs::tagNumberOfFrames, numberOfFrames);
    imageSet->InsertSet(imageTemplate);
    // Nothing is fetched here. The reference is passed as text, so the lazy loader does not hold
    // on to the XML node.
    auto image = std::make_unique<CDImage>(
        std::unique_ptr<CDLoadIOD>(new CLoadIODFromPACS(NPacsLoading::ElementXml(imageRef), this)));
    image->InitOverrides(*imageSet, EmptyTags());
    return image;
}

std::unique_ptr<CDImage> CPacsStudyLoader::RetrieveThumbnail(const CDImage* image) {
    if (!Demand()) return nullptr;
    try {
        if (!m_studyDescription || !image) return nullptr;
        // The UID is compared in code: it never becomes part of an expression.
        const CString uid = image->GetInstanceUID().ToString();
        IXMLDOMNodePtr found;
        IXMLDOMNodeListPtr images = m_studyDescription->selectNodes(L"//nexdata:img");
        for (long i = 0; images && i < images->get_length() && !found; ++i) {
            CString text;
            // Compares the texts exactly, unlike the filters in Load, which compare CGUID values.
            // The loop ends at the first match.
            if (IXMLDOMElementPtr(images->get_item(i))->getAttribute(L"uid", &text) && text == uid)
                found = images->get_item(i);
        }
        if (!found) return nullptr;
        std::unique_ptr<CDPatient> patient = LoadThumbnail(found);
        CDImage* thumbnail = NPacsLoading::FirstImage(patient.get());
        if (!thumbnail) return nullptr;
        // Takes the image out of the tree, so that it survives when the patient is destroyed on
        // return. This relies on the first image being in the first series of the first study.
        return patient->GetStudy(0)->GetSeries(0)->RemoveImage(thumbnail->GetInstanceUID());
    } catch (const _com_error& e) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12938,
                              NGEventLog::CMessage(L"COM error occurred in Image Proxy while loading thumbnail: %1")
                                  << ComErrorText(e));
    } catch (...) {
        // Other exceptions, those derived from CGException included, end here and are logged
        // without their text.
        NPacsLoading::LogIfOn(NGEventLog::Error, 12939,
                              NGEventLog::CMessage(L"Unknown error occurred in RetrieveThumbnail"));
    }
    return nullptr;
}
