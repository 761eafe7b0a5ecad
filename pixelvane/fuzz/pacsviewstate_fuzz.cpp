// libFuzzer target over PACS view states: any bytes, as XML text, become the
// view state of a loader that six images of a fixed series (the UIDs of the
// test fixture pixelvane/tests/data/pacs_viewstate.xml, the seed) take
// their orientation, window and annotations from; every presentation state
// of the document is then repaired against the first image as a PACS's
// state would be. Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh
// pacsviewstate_fuzz); the corpus lives outside the repository.
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "inkmarks/annotfactory.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/annot.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/pacsrepair.h"
#include "pixelvane/pacsviewstate.h"
#include "pixelvane/rendercontext.h"
#include "platform/xmldom.h"
#include "tagstream/dicomxml.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

const wchar_t kSeries[] = L"1.2.826.0.1.3680043.73.1.1";

CDSeries& Series() {
    static CDSeries* series = [] {
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"73");
        RegisterAnnotFactory();
        auto* s = new CDSeries;
        s->SetInstanceUID(CGUID(CString(kSeries)));
        for (int i = 1; i <= 6; ++i) {
            auto set = std::make_unique<NDcm::CSet>();
            set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.7"));
            set->InsertValue(NDcm::tagSOPInstanceUID, CString(kSeries) + L"." + CString::FromUtf8(std::to_string(i)));
            set->InsertValue(NDcm::tagStudyInstanceUID, CString(L"1.2.826.0.1.3680043.73.1"));
            set->InsertValue(NDcm::tagModality, CString(L"OT"));
            if (i % 2 == 0) set->InsertValue(NDcm::CTag(0x0028, 0x0030), CString(L"0.5\\0.25"));
            auto image = std::make_unique<CDImage>(std::move(set));
            CDMetaPixelData meta;
            meta.m_ePhotoInterp = PI_MONOCHROME2;
            meta.m_size = CSize(24, 16);
            meta.m_nSamplesPerPixel = 1;
            meta.m_nBitsAllocated = 16;
            meta.m_nBitsStored = 12;
            meta.m_nHighBit = 11;
            CFileStore store = CFileStore::CreateMemory(24 * 16 * 2);
            for (int p = 0; p < 24 * 16; ++p) store.GetData()[2 * p] = static_cast<BYTE>(p + i);
            image->SetEncodedPixelData(meta, store, NDcm::uidTSExplicitLittleEndian);
            s->AddImage(std::move(image));
        }
        return s;
    }();
    return *series;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDSeries& series = Series();
    IXMLDOMDocument2Ptr document;
    if (FAILED(NPlat::CreateDOMDocument(false, &document))) return 0;
    try {
        if (!document->loadXML(CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size))))
            return 0;
        IXMLDOMElementPtr root = document->get_documentElement();
        if (!root) return 0;
        BindViewStateXmlPrefixes(root.GetInterfacePtr());
        ref_ptr<CPacsViewStateLoader> loader(new CPacsViewStateLoader(CGUID(), root));
        for (int i = 0; i < series.GetImageCount(); ++i) {
            const CDImage* image = series.GetImage(i);
            ref_ptr<CVRenderContext> render(new CVRenderContext);
            CVDisplayedArea area;
            loader->LoadRenderContext(render.get(), &area, image, 0);
            loader->LoadWindowLevel(image, 0);
            RGR<CVAnnot> annots;
            loader->LoadImageAnnots(nullptr, &annots, nullptr, image, 0, area);
            for (int a = 0; a < annots.GetSize(); ++a) {
                NDcm::CSet written;
                annots[a]->WriteTo(&written, render->GetOrient(), true);
            }
        }
        // Each state of the document as a PACS would send it, repaired.
        IXMLDOMNodeListPtr sets = root->selectNodes(L"//nexdata:pr/dicom:set");
        for (long k = 0; sets && k < sets->get_length() && k < 8; ++k) {
            IXMLDOMElementPtr element(sets->get_item(k));
            std::unique_ptr<NDcm::CSet> set = element ? NDcm::Xml2Dcm(element.GetInterfacePtr()) : nullptr;
            if (!set) continue;
            CDPresentationState state(std::move(set));
            CPacsRepairPR(&state, series.GetImage(0)).DoRepair();
        }
    } catch (const _com_error&) {
        // The DOM's errors are the loader's callers' to catch (a window
        // reading passes them on): not a finding.
    }
    return 0;
}
