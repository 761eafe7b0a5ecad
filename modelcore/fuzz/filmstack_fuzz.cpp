// libFuzzer target over the print film parsers and image stacks from
// DICOM-XML: the first byte picks the Image Display Format parser (0), the
// Film Size ID parser (1, size and orientation split at the first line
// break) or the stack reader (any other), which reads the rest as an XML
// document whose root holds the shared "dicom:set" and whose "slice"
// elements hold one set each; the stack then cuts a sagittal CT image.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh filmstack_fuzz); the
// corpus lives outside the repository.
#include "basecraft/xmlutil.h"
#include "modelcore/dcmformatparser.h"
#include "modelcore/dcmsizeparser.h"
#include "modelcore/image.h"
#include "modelcore/imagestack.h"
#include "platform/xmldom.h"
#include "tagstream/dicomxml.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <cstdint>
#include <string_view>

namespace {

const CDImage& Target() {
    static const CDImage* image = [] {
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.2"));
        set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"2.25.1"));
        set->InsertValue(NDcm::tagSeriesInstanceUID, CString(L"2.25.2"));
        set->InsertValue(NDcm::CTag(0x0020, 0x0032), CString(L"0\\-4\\10"));
        set->InsertValue(NDcm::CTag(0x0020, 0x0037), CString(L"0\\1\\0\\0\\0\\-1"));
        set->InsertValue(NDcm::CTag(0x0028, 0x0030), CString(L"0.5\\0.25"));
        set->InsertValue(NDcm::tagRows, CString(L"32"));
        set->InsertValue(NDcm::tagColumns, CString(L"64"));
        return new CDImage(std::move(set));
    }();
    return *image;
}

void Stack(const CString& text) {
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, false, false);
    if (!document->loadXML(text)) return;
    IXMLDOMElementPtr root = document->get_documentElement();
    if (!root) return;
    try {
        ref_ptr<CDImageStack> stack(new CDImageStack(root, root->selectNodes(L"slice"), L"", true));
        RGQ<CDIntersectionData> lines;
        stack->ComputeIntersectionsWith(&lines, &Target());
        stack->IntersectsWith(&Target());
        stack->CheckFrameOfReference(&Target());
        if (stack->GetImageCount() > 0) (void)(stack->GetFirstImageIndex() + stack->GetLastImageIndex());
    } catch (const CExceptionNumberRead&) {
    } catch (const _com_error&) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (data[0] == 0) {
        CDcmFormatParser parser(text);
        parser.Parse();
    } else if (data[0] == 1) {
        const int at = text.Find(L'\n');
        CDcmSizeParser parser;
        parser.Parse(at < 0 ? text : text.Left(at), at < 0 ? CString() : text.Mid(at + 1));
    } else {
        Stack(text);
    }
    return 0;
}
