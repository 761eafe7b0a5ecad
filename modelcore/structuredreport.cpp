/*
 * Creates, edits, verifies and selects structured reports, and decides whether their kind can be
 * rendered. The report's state lives in its data set: nested sequences are copied or built new,
 * completed from the inside out and stored again with InsertValue. A new report starts as partial
 * and unverified, SetSimpleReport fills in its text, and MarkVerified adds an observer and sets
 * both flags. Rendering depends on two process-wide lists of excluded templates and tags, which
 * InitRenderableTemplates loads from the configuration; the source of a default observer name is
 * process-wide too, under a lock of its own.
 */
#include "modelcore/structuredreport.h"

#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/strutil.h"
#include "modelcore/equipment.h"
#include "modelcore/image.h"
#include "modelcore/instanceinfo.h"
#include "modelcore/loadiod.h"
#include "modelcore/modellog.h"
#include "modelcore/series.h"
#include "modelcore/srcontent.h"
#include "modelcore/study.h"
#include "modelcore/treevisitor.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <cwchar>
#include <mutex>

using namespace NSrContent;

namespace {

constexpr wchar_t kBasicTextSRClass[] = L"1.2.840.10008.5.1.4.1.1.88.11";
// The final dot closes the last component, so a UID that goes on with 41071 is not taken for an
// own one.
constexpr wchar_t kOwnReportPrefix[] = L"1.2.999.31.4107.";

// Configured at start-up, read afterwards; the provider may be set later.
RGQ<CDStructuredReport::CContentTemplate> g_nonRenderableTemplates;
RG<NDcm::CTag> g_nonRenderableTags;
// Guards g_provider alone; the two lists above are read and replaced without it.
std::mutex g_providerLock;
CDStructuredReport::VerifyingObserverProvider g_provider;

COleDateTime Now() {
    SYSTEMTIME now;
    NPlat::GetLocalTime(&now);
    return COleDateTime(now);
}

// The index of the first item of that value type; -1 when none.
int FindByValueType(const NDcm::CSequence& sequence, const wchar_t* valueType) {
    for (int i = 0; i < sequence.GetSize(); ++i)
        if (HasValueType(sequence.GetAt(i), valueType)) return i;
    return -1;
}

// Takes the first item of that value type out of the sequence; a new item
// holding just the value type when there is none.
std::unique_ptr<NDcm::CSet> TakeByValueType(NDcm::CSequence* sequence, const wchar_t* valueType) {
    const int index = FindByValueType(*sequence, valueType);
    // The item leaves the sequence, so the caller has to append it again or it is lost.
    if (index >= 0) return sequence->RemoveSet(index);
    auto item = std::make_unique<NDcm::CSet>();
    item->InsertValue(tagValueType, valueType);
    return item;
}

// Relationship and concept name where the item has none.
void CompleteItem(NDcm::CSet* item, const wchar_t* codeValue, const wchar_t* codeMeaning) {
    // Only gaps are filled, so an item from an existing report keeps its own relationship and
    // heading.
    if (!item->FindValue(tagRelationshipType)) item->InsertValue(tagRelationshipType, L"CONTAINS");
    if (!item->FindValue(tagConceptNameCodeSequence))
        item->InsertValue(tagConceptNameCodeSequence, CodeSequence(codeValue, L"DCM", codeMeaning));
}

// Collects the UIDs of a study's series and images as an evidence sequence.
class CCollectUIDs : public CDTreeVisitor {
public:
    // Moves the result out: null before a study has been visited to its end, and null again on a
    // second call.
    std::unique_ptr<NDcm::CSequence> TakeResult() { return std::move(m_result); }

private:
    // The sequences grow from the inside out. Each Pre step starts an empty list, because the
    // matching Post step moves the finished one into its parent item. A study with series of three
    // and two images ends as one study item holding two series items with three and two
    // references.
    bool PreStudy(CDStudy*) override {
        m_series = std::make_unique<NDcm::CSequence>();
        return true;
    }
    bool PreSeries(CDSeries*) override {
        m_images = std::make_unique<NDcm::CSequence>();
        return true;
    }
    bool OnImage(CDImage* image) override {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(NDcm::tagReferencedSOPClassUID, image->GetClassUID());
        item->InsertValue(NDcm::tagReferencedSOPInstanceUID, image->GetInstanceUID());
        Append(m_images.get(), std::move(item));
        return true;
    }
    bool PostSeries(CDSeries* series) override {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(NDcm::tagSeriesInstanceUID, series->GetInstanceUID());
        // Moves the image list away, so the next series needs the new one that PreSeries makes.
        item->InsertValue(tagReferencedSOPSequence, std::move(m_images));
        Append(m_series.get(), std::move(item));
        return true;
    }
    bool PostStudy(CDStudy* study) override {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(NDcm::tagStudyInstanceUID, study->GetInstanceUID());
        item->InsertValue(tagReferencedSeriesSequence, std::move(m_series));
        m_result = std::make_unique<NDcm::CSequence>();
        Append(m_result.get(), std::move(item));
        return true;
    }

    std::unique_ptr<NDcm::CSequence> m_result;
    std::unique_ptr<NDcm::CSequence> m_series;
    std::unique_ptr<NDcm::CSequence> m_images;
};

CDStructuredReport::CContentTemplate ReadContentTemplate(const CDDicomIOD& object) {
    const NDcm::CSequence* templates = object.GetSequence(tagContentTemplateSequence);
    // An absent or empty sequence gives a template with empty fields; of several items only the
    // first counts.
    if (!templates || templates->GetSize() == 0) return {};
    const NDcm::CSet& item = templates->GetAt(0);
    return {item.GetString(tagMappingResource), item.GetString(tagTemplateIdentifier)};
}

} // namespace

CDStructuredReport::CDStructuredReport(std::unique_ptr<NDcm::CSet> set)
    : CDNonImageIOD(NDDicomIOD::typeStructuredReport, std::move(set)) {}

CDStructuredReport::CDStructuredReport(const CString& path)
    : CDNonImageIOD(NDDicomIOD::typeStructuredReport, std::make_unique<CDLoadIODFromFile>(path, nullptr)) {}

std::unique_ptr<CDStructuredReport> CDStructuredReport::CreateInstance(int seriesNumber, int instanceNumber) {
    const CGUID series = CGUID::GenerateUID(OSTREL_UID_DATA_SERIES);
    const CGUID instance = CGUID::GenerateUID(OSTREL_UID_DATA_IMAGES);
    // Both UIDs are tested before anything is built, so a failure returns null and leaves nothing
    // half made.
    if (!series.IsValid() || !instance.IsValid()) {
        NModelLog::Log(NGEventLog::Error, 10230, [] {
            return NGEventLog::CMessage(L"structured report: failed to create SOP or series Instance UID");
        });
        return nullptr;
    }
    auto set = std::make_unique<NDcm::CSet>();
    // The values go into the bare set first, because the report takes the set over below.
    NData::SetSeriesInfo(set.get(), L"SR", series, seriesNumber);
    NData::SetInstanceInfo(set.get(), CGUID(kBasicTextSRClass), instance, instanceNumber);
    set->InsertValue(NDcm::tagReferencedPerformedProcedureStepSequence, std::make_unique<NDcm::CSequence>());
    set->InsertValue(tagCompletionFlag, L"PARTIAL");
    set->InsertValue(tagVerificationFlag, L"UNVERIFIED");
    // Required, if empty, by the SR document module.
    set->InsertValue(tagPerformedProcedureCodeSequence, std::make_unique<NDcm::CSequence>());
    auto report = std::make_unique<CDStructuredReport>(std::move(set));
    CDEquipment().WriteTo(report.get());
    return report;
}

bool CDStructuredReport::AddToStudy(CDStudy* study) {
    // Ownership passes to the study here: the report must have been made with new, and the caller
    // must have given up any owner of its own.
    return study->AddStructuredReport(std::unique_ptr<CDStructuredReport>(this));
}

// Gives the report a new identity. If it already had one, the old instance is first recorded as
// its predecessor, so that the new document points back to the one it replaces.
CGUID CDStructuredReport::CreateInstanceUID() {
    const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_STRUCTREPORT);
    if (!uid.IsValid()) {
        NModelLog::Log(NGEventLog::Error, 10232,
                       [] { return NGEventLog::CMessage(L"failed to create structured report UID"); });
        // The report is still unchanged at this point and keeps its former UID.
        return uid;
    }
    // Read before SetInstanceUID below overwrites it. A report without a valid UID has no
    // predecessor to name, so the sequence is left alone.
    const CGUID old = GetInstanceUID();
    if (old.IsValid()) {
        // Outside a study the report's own Study Instance UID stands in.
        const CGUID study = GetStudy() ? GetStudy()->GetInstanceUID() : GetUID(NDcm::tagStudyInstanceUID);
        // Built from the innermost item outwards, instance, series, then study, since each level
        // takes over the finished one below it.
        auto instance = std::make_unique<NDcm::CSet>();
        instance->InsertValue(NDcm::tagReferencedSOPClassUID, GetClassUID());
        instance->InsertValue(NDcm::tagReferencedSOPInstanceUID, old);
        auto instances = std::make_unique<NDcm::CSequence>();
        Append(instances.get(), std::move(instance));
        auto series = std::make_unique<NDcm::CSet>();
        series->InsertValue(NDcm::tagSeriesInstanceUID, GetUID(NDcm::tagSeriesInstanceUID));
        series->InsertValue(tagReferencedSOPSequence, std::move(instances));
        auto seriesList = std::make_unique<NDcm::CSequence>();
        Append(seriesList.get(), std::move(series));
        auto studyItem = std::make_unique<NDcm::CSet>();
        studyItem->InsertValue(NDcm::tagStudyInstanceUID, study);
        studyItem->InsertValue(tagReferencedSeriesSequence, std::move(seriesList));
        // Started empty and not from the present sequence, so it names just the direct
        // predecessor.
        auto predecessors = std::make_unique<NDcm::CSequence>();
        Append(predecessors.get(), std::move(studyItem));
        InsertValue(tagPredecessorDocumentsSequence, std::move(predecessors));
    }
    // Comes last, because the predecessor entry needs the old UID.
    SetInstanceUID(uid);
    return uid;
}

// ---- the simple report ------------------------------------------------------------

bool CDStructuredReport::GetSimpleReport(CString* text) const {
    // Emptied first, so that every early return leaves an empty text and not the caller's former
    // one.
    text->Empty();
    const NDcm::CSequence* root = GetSequence(tagContentSequence);
    // True with an empty text means that there is no report text yet; false means that content
    // exists but does not have the form read here, such as a container without a content sequence.
    if (!root) return true;
    const int container = FindByValueType(*root, L"CONTAINER");
    if (container < 0) return true;
    const NDcm::CSequence* findings = root->GetAt(container).GetSequence(tagContentSequence);
    if (!findings) return false;
    // Looks at the container's direct items only; text nested deeper is not found.
    const int at = FindByValueType(*findings, L"TEXT");
    if (at < 0) return true;
    const NDcm::CSet& item = findings->GetAt(at);
    // A text item tied to the container by another relationship is refused and not shown as the
    // finding.
    if (item.GetString(tagRelationshipType) != L"CONTAINS") return false;
    if (!item.FindValue(tagTextValue)) return false;
    *text = item.GetString(tagTextValue);
    return true;
}

bool CDStructuredReport::SetSimpleReport(const CString& text) {
    // The document's value type is set on every call, while the attributes after it are written
    // only where missing, so a report keeps its own title, template and flags.
    InsertValue(tagValueType, L"CONTAINER");
    if (!FindValue(tagConceptNameCodeSequence))
        InsertValue(tagConceptNameCodeSequence, CodeSequence(L"18748-4", L"LN", L"Diagnostic Imaging Report"));
    if (!FindValue(tagContentTemplateSequence)) {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(tagMappingResource, L"DCMR");
        item->InsertValue(tagTemplateIdentifier, L"2000");
        auto templates = std::make_unique<NDcm::CSequence>();
        Append(templates.get(), std::move(item));
        InsertValue(tagContentTemplateSequence, std::move(templates));
    }
    if (!FindValue(tagContinuityOfContent)) InsertValue(tagContinuityOfContent, L"SEPARATE");
    if (!FindValue(tagCompletionFlag)) InsertValue(tagCompletionFlag, L"PARTIAL");
    if (!FindValue(tagVerificationFlag)) InsertValue(tagVerificationFlag, L"UNVERIFIED");

    // GetSequence gives read access only, so the tree is changed in copies and takes effect when
    // the root is stored below. Items other than the container and the text item pass through
    // unchanged.
    std::unique_ptr<NDcm::CSequence> root = CopyOf(GetSequence(tagContentSequence));
    std::unique_ptr<NDcm::CSet> container = TakeByValueType(root.get(), L"CONTAINER");
    // Unlike the relationship and the heading, this value is overwritten even when the container
    // already has one.
    container->InsertValue(tagContinuityOfContent, L"SEPARATE");
    CompleteItem(container.get(), L"121070", L"Findings");

    std::unique_ptr<NDcm::CSequence> findings = CopyOf(container->GetSequence(tagContentSequence));
    std::unique_ptr<NDcm::CSet> item = TakeByValueType(findings.get(), L"TEXT");
    CompleteItem(item.get(), L"121071", L"Finding");
    item->InsertValue(tagTextValue, text);

    // Put back from the inside out: the text item into the findings, the findings into the
    // container, the container into the root. Each step moves its part away, so the order cannot
    // be changed.
    Append(findings.get(), std::move(item));
    container->InsertValue(tagContentSequence, std::move(findings));
    Append(root.get(), std::move(container));
    InsertValue(tagContentSequence, std::move(root));
    // Chosen only now, from the set that already holds the new text, and written only if it
    // differs from the present one.
    const CString charset = NData::ChooseCharacterSet(*GetSet());
    if (charset != GetSet()->GetString(NDcm::tagSpecificCharacterSet))
        InsertValue(NDcm::tagSpecificCharacterSet, charset);
    SetDateTime(Now());
    return true;
}

// ---- verification ---------------------------------------------------------------

bool CDStructuredReport::IsVerified() const { return GetString(tagVerificationFlag) == L"VERIFIED"; }

void CDStructuredReport::SetVerifyingObserverProvider(VerifyingObserverProvider provider) {
    std::lock_guard<std::mutex> lock(g_providerLock);
    g_provider = std::move(provider);
}

void CDStructuredReport::MarkVerified(const CString& observerName, const CString& organization) {
    // A second call leaves the first verification and its time as they are.
    if (IsVerified()) return;
    CString observer = observerName;
    if (observer.IsEmpty()) {
        VerifyingObserverProvider provider;
        {
            std::lock_guard<std::mutex> lock(g_providerLock);
            // The provider is copied under the lock and called after it is released. Called
            // inside, it would block other threads while it runs, and would deadlock if it set a
            // new provider itself, since the mutex is not recursive.
            provider = g_provider;
        }
        if (provider) observer = provider();
    }
    // Reached with an empty name when there is no provider or when it returns nothing. The report
    // has not been touched yet, so no flag claims a verification without an observer.
    if (observer.IsEmpty()) {
        NModelLog::Log(NGEventLog::Error, 10233, [this] {
            return NGEventLog::CMessage(L"%1: no verifying observer known, structured report stays unverified")
                   << GetInstanceUID().ToString();
        });
        return;
    }
    auto item = std::make_unique<NDcm::CSet>();
    item->InsertValue(tagVerifyingObserverName, observer);
    item->InsertValue(tagVerifyingObserverIdentificationCodeSequence, std::make_unique<NDcm::CSequence>());
    // Without an organization the observer's name fills this field, so it is not left empty.
    item->InsertValue(tagVerifyingOrganization, organization.IsEmpty() ? observer : organization);
    item->InsertValue(tagVerificationDateTime, Now());
    // Observers already listed are kept, and the new one goes behind them.
    std::unique_ptr<NDcm::CSequence> observers = CopyOf(GetSequence(tagVerifyingObserverSequence));
    Append(observers.get(), std::move(item));
    InsertValue(tagVerifyingObserverSequence, std::move(observers));
    // Both flags follow the observer entry and change together, so a verified report also counts
    // as complete.
    InsertValue(tagVerificationFlag, L"VERIFIED");
    InsertValue(tagCompletionFlag, L"COMPLETE");
    // Observer and organization names may need other characters than the report text did, so the
    // choice is made again.
    const CString charset = NData::ChooseCharacterSet(*GetSet());
    if (charset != GetSet()->GetString(NDcm::tagSpecificCharacterSet))
        InsertValue(NDcm::tagSpecificCharacterSet, charset);
}

// ---- references, main report, rendering -----------------------------------------

bool CDStructuredReport::UpdateImageReferences() {
    CDStudy* study = GetStudy();
    // Without a study there is nothing to collect from, and the present references stay as they
    // are.
    if (!study) return false;
    CCollectUIDs collect;
    collect.VisitStudy(study);
    std::unique_ptr<NDcm::CSequence> evidence = collect.TakeResult();
    // Written even when the visit yields no result, so references from an earlier call do not
    // linger.
    InsertValue(tagCurrentRequestedProcedureEvidenceSequence,
                evidence ? std::move(evidence) : std::make_unique<NDcm::CSequence>());
    return true;
}

CDStructuredReport::CContentTemplate CDStructuredReport::GetContentTemplate() const {
    return ReadContentTemplate(*this);
}

bool CDStructuredReport::IsOstrelCreatedReport() const {
    return GetInstanceUID().ToString().Str().starts_with(kOwnReportPrefix);
}

// Picks the newest dated report, except that an own report beats any other whatever its time. With
// another's at 10:00, own at 08:00, another's at 12:00 and own at 09:00, the candidate goes from
// the first to the second, skips the third and ends at the own one of 09:00.
CDStructuredReport* CDStructuredReport::FindMainOstrelReport(CDStudy* study) {
    CDStructuredReport* candidate = nullptr;
    COleDateTime candidateTime;
    bool ownSeen = false;
    for (int i = 0; i < study->GetStructuredReportCount(); ++i) {
        CDStructuredReport* report = study->GetStructuredReport(i);
        COleDateTime time;
        if (!report->GetDateTime(&time)) {
            NModelLog::Log(NGEventLog::Error, 10231, [report] {
                return NGEventLog::CMessage(L"%1: found invalid structured report")
                       << report->GetInstanceUID().ToString();
            });
            // Without a time it cannot be compared, so it is left out here and can be returned
            // only by the fallback at the end.
            continue;
        }
        const bool own = report->IsOstrelCreatedReport();
        // The first own report replaces the candidate without a comparison of times, even a newer
        // one.
        if (own && !ownSeen) {
            ownSeen = true;
            candidate = report;
            candidateTime = time;
        } else if (!own && ownSeen) {
            // Once an own report is found, the others are out of the running.
            continue;
        } else if (!candidate || time.m_dt >= candidateTime.m_dt) {
            // Here both reports are of the same kind, or there is no candidate yet. Equal times
            // pass the test too, so the later entry in the list wins a tie.
            candidate = report;
            candidateTime = time;
        }
    }
    if (candidate) return candidate;
    // Reached when no report has a usable time: the first one is returned then, and null only for
    // a study without reports.
    return study->GetStructuredReportCount() > 0 ? study->GetStructuredReport(0) : nullptr;
}

bool CDStructuredReport::IsRenderable() const { return GetModality() == L"SR" && IsRenderableTemplate(this); }

bool CDStructuredReport::IsRenderableTemplate(const CDDicomIOD* object) {
    // With no templates configured, the object's template is not even read.
    if (g_nonRenderableTemplates.GetSize() > 0) {
        const CContentTemplate own = ReadContentTemplate(*object);
        // An object without a valid template cannot be excluded by template, but the tag test
        // below still applies.
        if (own.IsValid()) {
            for (int i = 0; i < g_nonRenderableTemplates.GetSize(); ++i) {
                if (!(*g_nonRenderableTemplates[i] == own)) continue;
                NModelLog::Log(NGEventLog::Information, 13345, [&own] {
                    return NGEventLog::CMessage(L"SR with contenttemplate %1 is considered non-renderable")
                           << own.ToString();
                });
                return false;
            }
        }
    }
    for (const NDcm::CTag tag : g_nonRenderableTags) {
        // The mere presence of the tag excludes the object; its value is not looked at.
        if (!object->FindValue(tag)) continue;
        NModelLog::Log(NGEventLog::Information, 13346, [tag] {
            return NGEventLog::CMessage(L"SR with private tag %1 is considered non-renderable") << tag.ToString();
        });
        return false;
    }
    return true;
}

// Reads two backslash-separated lists, each with a built-in default, and hands them over together
// at the end. A malformed entry is skipped and does not affect the rest.
void CDStructuredReport::InitRenderableTemplates(CGKey& key) {
    RGQ<CContentTemplate> templates;
    RG<CString> pieces;
    NGStrUtil::Split(&pieces, key.GetTagCString(L"SRsNonRenderableTemplates", L"99Korvex,Korvex_US_0100", false, true),
                     L"\\");
    for (const CString& piece : pieces) {
        // Splits at the first comma: "DCMR,2000" becomes the resource DCMR and the identifier
        // 2000, and any further comma stays in the identifier.
        const int comma = piece.Find(L',');
        if (comma < 0) {
            NModelLog::Log(NGEventLog::Warning, 13348, [&piece] {
                return NGEventLog::CMessage(L"SRs content template '%1' ignored, missing comma") << piece;
            });
            continue;
        }
        auto entry = std::make_unique<CContentTemplate>(piece.Left(comma), piece.Mid(comma + 1));
        NModelLog::Log(NGEventLog::Information, 13347, [&entry] {
            return NGEventLog::CMessage(L"SRs with content template %1 are considered non-renderable")
                   << entry->ToString();
        });
        templates.Add(std::move(entry));
    }
    RG<NDcm::CTag> tags;
    NGStrUtil::Split(&pieces, key.GetTagCString(L"SRsNonRenderablePrivateTags", L"7FE11010", false, true), L"\\");
    for (const CString& piece : pieces) {
        if (piece.IsEmpty()) continue;
        wchar_t* end = nullptr;
        const unsigned long value = std::wcstoul(piece.GetString(), &end, 16);
        // The whole piece must be a hexadecimal number: "7FE11010" is accepted, while "7FE1,1010"
        // stops at the comma and is dropped without a log entry. The upper bound matters where
        // unsigned long has 64 bits, since the cast below would cut off the excess.
        if (*end != L'\0' || value == 0 || value > 0xFFFFFFFFul) continue;
        const NDcm::CTag tag(static_cast<unsigned int>(value));
        tags.Add(tag);
        NModelLog::Log(NGEventLog::Information, 13349, [tag] {
            return NGEventLog::CMessage(L"SRs with tag %1 are considered non-renderable") << tag.ToString();
        });
    }
    SetNonRenderableTemplates(templates, tags);
}

// Replaces both lists and does not add to them; two empty lists make every object pass
// IsRenderableTemplate. No lock is taken, so no other thread may be testing reports meanwhile.
void CDStructuredReport::SetNonRenderableTemplates(const RGQ<CContentTemplate>& templates, const RG<NDcm::CTag>& tags) {
    RGQ<CContentTemplate> copy;
    // The list owns its entries, so each one is duplicated and the caller's list stays intact.
    for (int i = 0; i < templates.GetSize(); ++i) copy.Add(std::make_unique<CContentTemplate>(*templates[i]));
    g_nonRenderableTemplates = std::move(copy);
    g_nonRenderableTags = tags;
}
