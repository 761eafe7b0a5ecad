// CDImage: the system's own per-image state in its private blocks
// (annotations, image transform, image context, the 5.1 marker), and the
// choice of a configuration sub-key by the image's element values. The
// private tags are in dictionary form: each is found in the image's block
// of the creator that the dictionary gives it, whatever block number the
// file chose.
#include "basecraft/gkey.h"
#include "modelcore/image.h"
#include "tagstream/value.h"

namespace {

constexpr NDcm::CTag tagAnnotationSequence{0x3101, 0x1020};
constexpr NDcm::CTag tagPrivateTagsVersion51{0x3111, 0x1001};

constexpr NDcm::CTag kImageTransform[] = {{0x3107, 0x1010}, {0x3107, 0x1020}, {0x3107, 0x1030},
                                          {0x3107, 0x1040}, {0x3107, 0x1050}, {0x3107, 0x1060}};
constexpr NDcm::CTag kImageContext[] = {{0x3109, 0x1110}, {0x3109, 0x1120}, {0x3109, 0x1130},
                                        {0x3109, 0x1140}, {0x3109, 0x1150}, {0x3109, 0x1160},
                                        {0x3109, 0x1170}, {0x3109, 0x1180}, {0x3109, 0x1190}};
// Any one of these beside the marker makes an image one of version 5.1.
constexpr NDcm::CTag kVersion51State[] = {{0x3107, 0x1010}, {0x3101, 0x1020}, {0x3109, 0x1120}, {0x3109, 0x1110},
                                          {0x3107, 0x1060}, {0x3107, 0x1020}, {0x3107, 0x1040}};

// A value name read as a tag: its first eight characters as hexadecimal
// digits; any other character gives the tag 0, which no image holds.
NDcm::CTag TagOfName(const CString& name) {
    unsigned int value = 0;
    for (int i = 0; i < name.GetLength() && i < 8; ++i) {
        const wchar_t c = name[i];
        unsigned int digit = 0;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<unsigned int>(c - L'0');
        else if (c >= L'A' && c <= L'F')
            digit = static_cast<unsigned int>(c - L'A' + 10);
        else if (c >= L'a' && c <= L'f')
            digit = static_cast<unsigned int>(c - L'a' + 10);
        else
            return NDcm::CTag(0u);
        value = value << 4 | digit;
    }
    return NDcm::CTag(value);
}

} // namespace

const NDcm::CSequence* CDImage::GetAnnotSequence() const { return GetSequence(tagAnnotationSequence); }

void CDImage::RemovePresentValues(const NDcm::CTag* tags, std::size_t count) {
    // An image that holds none of them stays unchanged.
    for (std::size_t i = 0; i < count; ++i)
        if (FindValueDown(tags[i])) RemoveValue(tags[i]);
}

void CDImage::ResetImageTransform() { RemovePresentValues(kImageTransform, std::size(kImageTransform)); }

void CDImage::ResetImageContext() { RemovePresentValues(kImageContext, std::size(kImageContext)); }

bool CDImage::HasOstrel51PrivateTags() const {
    if (m_version51Tested) return m_version51;
    bool result = false;
    if (FindValue(tagPrivateTagsVersion51))
        for (const NDcm::CTag tag : kVersion51State)
            if (FindValue(tag)) {
                result = true;
                break;
            }
    m_version51 = result;
    m_version51Tested = true;
    return result;
}

CGKey CDImage::SelectKeyFromDICOMElements(const CGKey& parent) const {
    RG<CString> subKeys;
    if (!parent.EnumSubKeys(&subKeys)) return CGKey();
    const CString* best = nullptr;
    int bestCount = 0;
    for (const CString& name : subKeys) {
        CGKey key;
        RG<CString> values;
        if (!key.Open(parent, name) || !key.EnumTags(&values)) continue;
        int counted = 0, matched = 0;
        for (int i = 0; i < values.GetSize() && matched == counted; ++i) {
            const NDcm::CTag tag = TagOfName(values[i]);
            if (tag.IsUndefined()) continue;
            CString expected;
            if (!key.GetTagCString(&expected, values[i])) continue;
            ++counted;
            const NDcm::CValue* value = FindValue(tag);
            if (value && value->GetUnformattedString() == expected) ++matched;
        }
        // On a tie the sub-key listed first keeps its place.
        if (matched > 0 && matched == counted && (!best || matched > bestCount)) {
            best = &name;
            bestCount = matched;
        }
    }
    CGKey selected;
    if (best) selected.Open(parent, *best);
    return selected;
}
