// CDDicomIOD: the object of the right class for a data set, a Part 10
// header or a loader, chosen by the DICOMDIR record type of the SOP class.
#include "modelcore/dicomiod.h"

#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/loadiod.h"
#include "modelcore/modellog.h"
#include "modelcore/otheriod.h"
#include "modelcore/presentationstate.h"
#include "modelcore/structuredreport.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"

// Takes the set over in every case, so it is gone for the caller even when null comes back. The
// transfer syntax is handed on to images alone; for the other classes the argument has no effect.
std::unique_ptr<CDDicomIOD> CDDicomIOD::CreateInstance(std::unique_ptr<NDcm::CSet> set, const CGUID& transferSyntax) {
    if (!set) return nullptr;
    const CGUID classUID = set->GetUID(NDcm::tagSOPClassUID);
    if (!classUID.IsValid()) {
        NModelLog::Log(NGEventLog::Error, 10219, [] { return NGEventLog::CMessage(L"missing class UID"); });
        return nullptr;
    }
    const NDcm::CDicomDirRecordType* type = NDcm::CDicomDirRecordType::FindInstanceFromUID(classUID);
    if (!type) {
        NModelLog::Log(NGEventLog::Error, 10220, [&] {
            return NGEventLog::CMessage(L"%1: no record type for class UID in dicomdir.xml: persistence impossible")
                   << classUID.ToString();
        });
        return nullptr;
    }
    // The first test that holds decides the class. A record type that passes none of the tests
    // still gives an object, of the class CDOtherIOD; only a class UID without a record type is
    // refused.
    if (type->IsImage()) {
        auto image = std::make_unique<CDImage>(std::move(set));
        image->SetTransferSyntax(transferSyntax);
        return image;
    }
    if (type->IsPresentationState()) return std::make_unique<CDPresentationState>(std::move(set));
    if (type->IsStructuredReport()) return std::make_unique<CDStructuredReport>(std::move(set));
    if (type->IsKeyNote()) return std::make_unique<CDKeyNote>(std::move(set));
    return std::make_unique<CDOtherIOD>(std::move(set));
}

// The object starts with nothing but its two UIDs; the other attributes have to come from a loader
// or a set given to it later. A header without a valid class UID ends in the null of the overload
// called here.
std::unique_ptr<CDDicomIOD> CDDicomIOD::CreateInstance(const NDcm::PART10INFO& info) {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagSOPClassUID, info.m_sopClassUID);
    set->InsertValue(NDcm::tagSOPInstanceUID, info.m_sopInstanceUID);
    return CreateInstance(std::move(set), info.m_transferSyntaxUID);
}

std::unique_ptr<CDDicomIOD> CDDicomIOD::CreateInstance(std::unique_ptr<CDLoadIOD> loader) {
    if (!loader) return nullptr;
    // The header is read before the loader is moved into the object. When no object can be made,
    // the loader is destroyed on return.
    std::unique_ptr<CDDicomIOD> object = CreateInstance(loader->LoadPart10Info());
    if (!object) return nullptr;
    object->SetLoader(std::move(loader), true);
    // The object mirrors what its loader reads, so it must not start out marked as changed.
    object->MarkChanged(false);
    return object;
}
