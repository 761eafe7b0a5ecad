// CSeriesSortInfo: the position of one single-frame image under a sort
// method (ESortSeries), used to line up linked stacks and to tell whether a
// stack can be sorted by an attribute at all; an image without the
// attribute keeps the invalid value.
#pragma once

class CDImage;

class CSeriesSortInfo {
public:
    static constexpr double kInvalid = -1.7976931348623157e308;

    CSeriesSortInfo(const CDImage* image, int method);
    virtual ~CSeriesSortInfo() = default;
    CSeriesSortInfo(const CSeriesSortInfo&) = default;
    CSeriesSortInfo& operator=(const CSeriesSortInfo&) = default;

    const CDImage* GetImage() const { return m_image; }
    double GetValue() const { return m_value; }
    bool IsValid() const { return m_value != kInvalid; }

private:
    const CDImage* m_image;
    double m_value = kInvalid;
};
