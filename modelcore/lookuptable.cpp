#include "modelcore/lookuptable.h"

#include "modelcore/modellog.h"
#include "modelcore/voitags.h"
#include "modelcore/windowlevel.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace NVoiTags;

namespace {

// The live tables that came from reading, each once. A table is looked up
// and appended under the lock and leaves under it before it is deleted, so
// every pointer here is alive while the lock is held.
class CLutCache {
public:
    static CLutCache& Get() {
        static CLutCache* cache = new CLutCache(); // never destroyed: tables may outlive static destruction
        return *cache;
    }

    ref_ptr<const CDLookupTable> Share(CDLookupTable* table, bool* cached) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const CDLookupTable* known : m_tables) {
            // A table whose last reference is gone is on its way out: never handed out again.
            if (known->IsEqual(table) && known->TryAddRef()) {
                ref_ptr<const CDLookupTable> shared(known);
                known->Release();
                return shared;
            }
        }
        m_tables.push_back(table);
        *cached = true;
        return ref_ptr<const CDLookupTable>(table);
    }

    void Remove(const CDLookupTable* table) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = std::find(m_tables.begin(), m_tables.end(), table);
        if (it != m_tables.end()) m_tables.erase(it);
    }

private:
    std::mutex m_mutex;
    std::vector<const CDLookupTable*> m_tables;
};

// The 16-bit words of a value of any integer form (US, SS, OW).
bool ReadWords(const NDcm::CValue* value, std::vector<std::uint32_t>* out) {
    if (!value) return false;
    RG<unsigned int> words;
    if (value->Get(&words)) {
        out->assign(words.begin(), words.end());
        return true;
    }
    RG<int> signedWords;
    if (!value->Get(&signedWords)) return false;
    out->clear();
    for (int w : signedWords) out->push_back(static_cast<std::uint32_t>(w) & 0xFFFF);
    return true;
}

int RoundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }

} // namespace

void CDLookupTable::Destroy() {
    if (m_cached) CLutCache::Get().Remove(this);
    delete this;
}

ref_ptr<const CDLookupTable> CDLookupTable::ReadFrom(const NDcm::CSet& item, bool modality, bool isSigned,
                                                     bool zeroFirst) {
    ref_ptr<CDLookupTable> table(new CDLookupTable(isSigned));
    if (!table->ReadFrom(item, modality)) return nullptr;
    if (zeroFirst) table->m_firstMapped = 0;
    bool cached = false;
    ref_ptr<const CDLookupTable> result = CLutCache::Get().Share(table.get(), &cached);
    // Read only by Destroy, which cannot run while this reference is held.
    if (cached) table->m_cached = true;
    return result;
}

bool CDLookupTable::ReadFrom(const NDcm::CSet& item, bool modality) {
    m_mappedRange = 1;
    RG<int> descriptor;
    if (!item.GetValue(tagLUTDescriptor, &descriptor) || descriptor.GetSize() != 3) {
        NModelLog::Log(NGEventLog::Error, 13523, [] {
            return NGEventLog::CMessage(L"%1: failed to read LUT descriptor") << tagLUTDescriptor.ToString();
        });
        return false;
    }
    m_name = item.GetString(tagLUTExplanation);
    if (modality) {
        m_lutType = item.GetString(tagModalityLUTType);
        m_lutType.Trim();
        if (m_lutType.IsEmpty()) m_lutType = L"US";
    } else {
        m_lutType.Empty();
    }
    // The descriptor holds 16-bit numbers whatever VR carried them.
    const int declaredRaw = descriptor[0] & 0xFFFF;
    const std::size_t declared = declaredRaw == 0 ? 65536 : static_cast<std::size_t>(declaredRaw);
    m_firstMapped = m_signed ? static_cast<std::int16_t>(descriptor[1] & 0xFFFF) : descriptor[1];
    m_bits = descriptor[2];

    if (!ReadWords(item.FindValue(tagLUTData), &m_data)) return false;
    // Entries of 8 bits may come two to a word, the first in the low byte.
    if (m_bits == 8 && !m_data.empty() && m_data.size() != declared &&
        (declared == 2 * m_data.size() || declared + 1 == 2 * m_data.size())) {
        std::vector<std::uint32_t> entries;
        entries.reserve(declared);
        for (std::uint32_t word : m_data) {
            entries.push_back(word & 0xFF);
            entries.push_back((word >> 8) & 0xFF);
        }
        entries.resize(declared);
        m_data.swap(entries);
    }
    const std::uint32_t largest = m_data.empty() ? 0 : *std::max_element(m_data.begin(), m_data.end());
    m_mappedRange = largest > 1 ? largest : 1;
    if (m_data.size() != declared)
        NModelLog::Log(NGEventLog::Warning, 11587, [] {
            return NGEventLog::CMessage(L"DICOM violation: size of LUT data does not match LUT descriptor");
        });
    if (m_bits == 8 && m_mappedRange >= 256) {
        m_bits = 16;
        NModelLog::Log(NGEventLog::Warning, 11588, [] {
            return NGEventLog::CMessage(
                L"DICOM violation: LUT data contains values that are larger than LUT descriptor defines");
        });
    }
    return true;
}

void CDLookupTable::WriteTo(NDcm::CSet* item) const {
    if (!m_lutType.IsEmpty()) item->InsertValue(tagModalityLUTType, m_lutType);
    const int count = m_data.size() >= 65536 ? 0 : static_cast<int>(m_data.size());
    NDcm::CValue descriptor(m_signed ? NDcm::EVR_SS : NDcm::EVR_US);
    if (m_signed) {
        RG<int> values;
        values.Add(static_cast<std::int16_t>(count));
        values.Add(static_cast<std::int16_t>(m_firstMapped));
        values.Add(m_bits);
        descriptor.Set(values);
    } else {
        RG<unsigned int> values;
        values.Add(static_cast<unsigned int>(count));
        values.Add(static_cast<unsigned int>(m_firstMapped) & 0xFFFF);
        values.Add(static_cast<unsigned int>(m_bits));
        descriptor.Set(values);
    }
    item->InsertValueImpl(tagLUTDescriptor, &descriptor);
    item->InsertValue(tagLUTExplanation, m_name.Left(64));
    RG<unsigned int> entries;
    for (std::uint32_t e : m_data) entries.Add(e);
    NDcm::CValue data(NDcm::EVR_US);
    data.Set(entries);
    item->InsertValueImpl(tagLUTData, &data);
}

bool CDLookupTable::IsEqual(const CDLookupTable* other) const {
    return other && m_data.size() == other->m_data.size() && m_firstMapped == other->m_firstMapped &&
           m_bits == other->m_bits && m_signed == other->m_signed && m_name == other->m_name &&
           m_lutType == other->m_lutType && m_data == other->m_data;
}

unsigned int CDLookupTable::GetPresentationLUTEntry(int index) const {
    if (m_data.empty()) return 0;
    const int last = static_cast<int>(m_data.size()) - 1;
    return m_data[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

unsigned int CDLookupTable::GetVOILUTEntry(double x) const {
    const double index = static_cast<double>(m_data.size()) * x;
    if (!(index > -1e9)) return GetPresentationLUTEntry(-1); // NaN too
    if (index > 1e9) return GetPresentationLUTEntry(static_cast<int>(m_data.size()));
    // The entry of input value v is v minus the first mapped value. A
    // caller's x of (v - first) / count comes back as that index only up to
    // rounding: an index a few units of the last place below a whole number
    // is that number, not the entry before it. Inputs between two values
    // take the lower one.
    const double whole = std::nearbyint(index);
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(index));
    const double taken = std::fabs(index - whole) <= tolerance ? whole : std::floor(index);
    return GetPresentationLUTEntry(static_cast<int>(taken));
}

ref_ptr<const CDLookupTable> CDLookupTable::CreateRescaledCopy(const CDMinMaxPrime& range) const {
    auto* copy = new CDLookupTable(m_signed);
    ref_ptr<const CDLookupTable> result(copy);
    const double first = std::clamp(range.m_min, -2e9, 2e9);
    const double width = std::clamp(range.m_maxPrime - range.m_min, -2e9, 2e9);
    int firstMapped = RoundHalfUp(first);
    long long count = RoundHalfUp(width);
    if (!m_signed && firstMapped < 0) {
        // What the range loses below 0 it loses at its top too: the centre stays.
        count -= 2LL * -static_cast<long long>(firstMapped);
        firstMapped = 0;
    }
    copy->m_firstMapped = firstMapped;
    copy->m_lutType = m_lutType;
    copy->m_bits = m_bits;
    copy->m_name = m_name + L" (rescaled)";
    if (count > 0 && !m_data.empty()) {
        count = std::min<long long>(count, 1LL << 24);
        copy->m_data.resize(static_cast<std::size_t>(count));
        for (long long i = 0; i < count; ++i)
            copy->m_data[static_cast<std::size_t>(i)] =
                GetVOILUTEntry(static_cast<double>(i) / static_cast<double>(count));
    }
    return result;
}

ref_ptr<const CDLookupTable> CDLookupTable::CreateInvertedCopy() const {
    auto* copy = new CDLookupTable(m_signed);
    ref_ptr<const CDLookupTable> result(copy);
    copy->m_name = L"(-) " + m_name;
    copy->m_lutType = m_lutType;
    copy->m_firstMapped = m_firstMapped;
    copy->m_bits = m_bits;
    copy->m_data.assign(m_data.rbegin(), m_data.rend());
    return result;
}
