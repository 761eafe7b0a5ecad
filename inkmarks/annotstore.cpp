// Storage of CAnnotImpl in presentation states: the graphic item of its
// vertices, the private attributes (kind, text, colour, line style, label,
// creator and modifiers) and reading both back.
#include "inkmarks/annotimpl.h"

#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "inkmarks/annottags.h"
#include "pixelvane/displayedarea.h"
#include "platform/wintime.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

namespace {

// Whole seconds: that is what the stored time keeps, so a history read
// back equals the one written.
COleDateTime Now() {
    SYSTEMTIME st;
    NPlat::GetLocalTime(&st);
    return COleDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

// Date and time are two attributes filled from the same value. Without a valid time both are left
// out, never just one.
void WriteDateTime(NDcm::CSet* item, NDcm::CTag date, NDcm::CTag time, const COleDateTime& value) {
    if (value.GetStatus() != COleDateTime::valid) return;
    item->InsertValue(date, value);
    item->InsertValue(time, value);
}

// The name and time of one history entry; false when the item has neither.
bool ReadEntry(const NDcm::CSet& item, NDcm::CTag nameTag, NDcm::CTag date, NDcm::CTag time, CString* name,
               COleDateTime* when) {
    *name = item.GetString(nameTag);
    const bool hasTime = item.GetValue(date, time, when);
    // An entry with a time but no name is kept under the name "-". One with neither yields "-" at
    // time zero and false, and so does a stored "-" without a time.
    if (!hasTime) *when = COleDateTime(0.0);
    if (name->IsEmpty()) *name = L"-";
    return hasTime || *name != L"-";
}

} // namespace

void CAnnotImpl::WriteTo(NDcm::CSet* item, const CVOrient&, bool resolveModifier) const {
    RG<double> points;
    for (const auto& vertex : m_vertices) {
        points.Add(vertex->GetPositionImg().x);
        points.Add(vertex->GetPositionImg().y);
    }
    // A closed contour repeats its first vertex at the end: three vertices become 4 points and 8
    // values. SetImagePositions expects that extra point when reading. At least one vertex must
    // exist here, since front() on an empty list is undefined.
    const bool closed = IsClosedContour();
    if (closed) {
        points.Add(m_vertices.front()->GetPositionImg().x);
        points.Add(m_vertices.front()->GetPositionImg().y);
    }
    item->InsertValue(NAnnot::tagGraphicAnnotationUnits, L"PIXEL");
    item->InsertValue(NAnnot::tagGraphicDimensions, 2);
    // Counts points, not values; ReadFrom refuses the item unless there are exactly twice as many
    // coordinates.
    item->InsertValue(NAnnot::tagNumberOfGraphicPoints, points.GetSize() / 2);
    item->InsertValue(NAnnot::tagGraphicData, points);
    item->InsertValue(NAnnot::tagGraphicType, GetVertexCount() == 1 ? L"POINT" : L"POLYLINE");
    if (closed) item->InsertValue(NAnnot::tagGraphicFilled, GetSettings().filled ? L"Y" : L"N");
    WritePrivateTagsTo(item, resolveModifier);
}

void CAnnotImpl::WritePrivateTagsTo(NDcm::CSet* item, bool resolveModifier) const {
    // The history lives in the settings, which the annotation holds by
    // pointer: a save records the change it stores.
    CSettings& settings = const_cast<CAnnotImpl*>(this)->Settings();
    // An unsaved change adds one marker entry to the history. With resolveModifier an empty
    // history gets one even without a change, so that the annotation has a creator. A marker
    // already at the end is not repeated, so saving the same change again keeps its first time.
    if (IsModified() || (resolveModifier && settings.users.empty())) {
        if (settings.users.empty() || settings.users.back() != NAnnot::kModifiedMarker) {
            settings.users.push_back(NAnnot::kModifiedMarker);
            // Brings the times level with the users before the new one is added, because both
            // lists are read by the same index. With three users, the marker included, and a
            // single time, the list grows to two and the current time becomes the third.
            settings.times.resize(settings.users.size() - 1);
            settings.times.push_back(Now());
        }
    }

    item->InsertValue(NAnnot::tagAnnotType, NVAnnot::TypeToString(GetType(), GetROIType()));
    // An annotation without a text of its own stores its evaluated one.
    const CString text = GetText().IsEmpty() ? Evaluate() : GetText();
    item->InsertValue(NAnnot::tagAnnotText, text);
    const COLORREF colour = GetColor();
    // A COLORREF holds red in its lowest byte, so 0x00FF00 is stored as 0, 255, 0.
    // ReadPrivateTagsFrom puts the three back together in the same order.
    item->InsertValue(NAnnot::tagAnnotColor,
                      RG<int>{static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                              static_cast<int>((colour >> 16) & 0xFF)});
    item->InsertValue(NAnnot::tagAnnotLineStyle, NVAnnot::LineStyleToString(GetLineStyle()));
    item->InsertValue(NAnnot::tagAnnotLabelPrefix, settings.labelPrefix);
    if (HasLabelNumber()) item->InsertValue(NAnnot::tagAnnotLabelNumber, GetLabelNumber());

    if (settings.users.empty()) return;
    const CString me = resolveModifier ? NGUserInfo::GetUserNameW() : CString();
    // Replaces the marker by the current user in the written item alone; the history in memory
    // keeps the marker. Without resolveModifier the marker itself is stored.
    auto name = [&](std::size_t i) {
        return resolveModifier && settings.users[i] == NAnnot::kModifiedMarker ? me : settings.users[i];
    };
    // The list of times may be shorter than that of the users, so an index past its end gives a
    // default time.
    auto time = [&](std::size_t i) { return i < settings.times.size() ? settings.times[i] : COleDateTime(); };
    // Entry 0 is the creator and the later ones are modifiers, oldest first. Three users give a
    // creator and a sequence of two items; a single user gives no sequence.
    item->InsertValue(NAnnot::tagAnnotCreator, name(0));
    WriteDateTime(item, NAnnot::tagAnnotCreationDate, NAnnot::tagAnnotCreationTime, time(0));
    if (settings.users.size() < 2) return;
    auto modifiers = std::make_unique<NDcm::CSequence>();
    for (std::size_t i = 1; i < settings.users.size(); ++i) {
        auto entry = std::make_unique<NDcm::CSet>();
        entry->InsertValue(NAnnot::tagAnnotModifier, name(i));
        WriteDateTime(entry.get(), NAnnot::tagAnnotModificationDate, NAnnot::tagAnnotModificationTime, time(i));
        modifiers->InsertSet(modifiers->GetSize(), std::move(entry));
    }
    item->InsertValue(NAnnot::tagAnnotModifierSequence, std::move(modifiers));
}

bool CAnnotImpl::ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) {
    int count = 0;
    // A missing count is taken as 0, so the check below then passes only when there are no
    // coordinates either.
    if (!item.GetValue(NAnnot::tagNumberOfGraphicPoints, &count)) count = 0;
    RG<double> coordinates;
    item.GetValue(NAnnot::tagGraphicData, &coordinates);
    ConvertUnitsToPixel(coordinates, item, area);
    if (coordinates.GetSize() != 2 * count) {
        NGEventLog::LogIf(NGEventLog::Error, 12821, [&] {
            return NGEventLog::CMessage(L"unexpected number of coordinates: found %1 expected %2")
                   << coordinates.GetSize() << 2 * count;
        });
        return false;
    }
    // Virtual: the polygon takes any number of points from its current count up, while the version
    // in this class wants an exact match. Colour, style and history are read after it, so a
    // refused outline leaves them as they were.
    if (!SetImagePositions(coordinates)) return false;
    if (IsClosedContour()) Settings().filled = item.GetString(NAnnot::tagGraphicFilled) == L"Y";
    ReadPrivateTagsFrom(item);
    // Cleared last, after the setters above, so that the next save does not record the reading as
    // a change.
    SetModifiedFlag(false);
    return true;
}

void CAnnotImpl::ConvertUnitsToPixel(RG<double>& coordinates, const NDcm::CSet& item, const CVDisplayedArea& area) {
    // Units other than PIXEL, missing ones included, are treated as displayed area coordinates.
    // CAnnotText::ReadPoint does the reverse and converts only DISPLAY.
    if (coordinates.GetSize() == 0 || item.GetString(NAnnot::tagGraphicAnnotationUnits) == L"PIXEL") return;
    for (int i = 0; i + 1 < coordinates.GetSize(); i += 2) {
        // Both values go into the conversion before either is overwritten. A single value left
        // over at the end stays as it is, and the count check in ReadFrom then refuses the list.
        const NVTransform::CPointImg p = area.ToImage(coordinates[i], coordinates[i + 1]);
        coordinates[i] = p.x;
        coordinates[i + 1] = p.y;
    }
}

bool CAnnotImpl::SetImagePositions(const RG<double>& coordinates) {
    const bool closed = IsClosedContour();
    // The vertex count is fixed by the kind of annotation: four vertices in a closed contour need
    // 10 values, in an open one 8.
    const int expected = 2 * (GetVertexCount() + (closed ? 1 : 0));
    if (coordinates.GetSize() != expected) {
        NGEventLog::LogIf(NGEventLog::Error, 12822, [&] {
            return NGEventLog::CMessage(L"unexpected number of coordinates: found %1 expected %2")
                   << coordinates.GetSize() << expected;
        });
        return false;
    }
    for (int i = 0; i < GetVertexCount(); ++i)
        m_vertices[i]->SetPosition(NVTransform::CPointImg{coordinates[2 * i], coordinates[2 * i + 1]});
    if (closed) {
        const int last = 2 * GetVertexCount();
        // Tested after the vertices were set, so they hold the new positions even when this
        // returns false.
        if (coordinates[last] != coordinates[0] || coordinates[last + 1] != coordinates[1]) {
            NGEventLog::LogIf(NGEventLog::Error, 12823,
                              L"expected a closed contour, but coordinates of last point don't agree with first");
            return false;
        }
    }
    return true;
}

void CAnnotImpl::ReadPrivateTagsFrom(const NDcm::CSet& item) {
    RG<int> rgb;
    // Without exactly three components the current colour stays. Each component is cut to its low
    // byte, so 256 becomes 0.
    if (item.GetValue(NAnnot::tagAnnotColor, &rgb) && rgb.GetSize() == 3)
        SetColor(RGB(rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF), true);
    SetLineStyle(NVAnnot::LineStyleFromString(item.GetString(NAnnot::tagAnnotLineStyle)));
    int number = 0;
    if (item.GetValue(NAnnot::tagAnnotLabelNumber, &number)) SetLabelNumber(number);
    CSettings& settings = Settings();
    settings.labelPrefix = item.GetString(NAnnot::tagAnnotLabelPrefix);
    // Emptied first, so that reading into an annotation that already has a history replaces it.
    settings.users.clear();
    settings.times.clear();

    CString name;
    COleDateTime when;
    // The result is ignored on purpose: entry 0 must exist, or the first modifier would move into
    // its place and be written as the creator by the next save.
    ReadEntry(item, NAnnot::tagAnnotCreator, NAnnot::tagAnnotCreationDate, NAnnot::tagAnnotCreationTime, &name,
              &when);
    // The creator entry always exists after reading, "-" at time zero when unknown.
    settings.users.push_back(name);
    settings.times.push_back(when);
    if (const NDcm::CSequence* modifiers = item.GetSequence(NAnnot::tagAnnotModifierSequence)) {
        for (int i = 0; i < modifiers->GetSize(); ++i) {
            // Modifier entries with neither name nor time are dropped. Name and time of the others
            // are added together, which keeps the two lists paired by index.
            if (!ReadEntry(modifiers->GetAt(i), NAnnot::tagAnnotModifier, NAnnot::tagAnnotModificationDate,
                           NAnnot::tagAnnotModificationTime, &name, &when))
                continue;
            settings.users.push_back(name);
            settings.times.push_back(when);
        }
    }
}
