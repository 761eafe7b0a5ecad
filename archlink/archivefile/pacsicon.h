// The thumbnail that a PACS archive image file carries in (0009,1010): a
// 128 by 128 icon of the image whose pixel data is its JPEG baseline byte
// stream, marked with the private compression id 26.
#pragma once

#include <memory>

class CDImage;

namespace NDcm {
class CSequence;
class CSet;
} // namespace NDcm

// Builds the thumbnail sequence of one item from the image it is made from.
class CSequencePacsIcon {
public:
    // CSequencePacsIconException when the icon cannot be made or encoded.
    explicit CSequencePacsIcon(const CDImage& image);
    ~CSequencePacsIcon();
    CSequencePacsIcon(const CSequencePacsIcon&) = delete;
    CSequencePacsIcon& operator=(const CSequencePacsIcon&) = delete;

    const NDcm::CSequence& GetSequence() const { return *m_sequence; }
    std::unique_ptr<NDcm::CSequence> TakeSequence();

private:
    std::unique_ptr<NDcm::CSet> CreateIconItem() const;
    void CopyImageAttributes(NDcm::CSet* item) const;
    void AddPrivateAttributes(NDcm::CSet* item) const;

    const CDImage& m_image;
    std::unique_ptr<NDcm::CSequence> m_sequence;
};

namespace NPacs {

// Makes the thumbnail of the image in set and stores it as (0009,1010),
// replacing an earlier one; on an exception the set is unchanged.
void CreateAndInsertNorvixThumbnailSequence(NDcm::CSet* set);

} // namespace NPacs
