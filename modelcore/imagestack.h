// CDImageStack: the slice geometry of one series, shared between a study's
// list and the display code that draws cross-reference lines and lists cut
// lines. Which stacks a study has is the decision of the one factory that
// the user interface registers for the process.
#pragma once

#include "basecraft/exceptions.h"
#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "modelcore/sliceplane.h"

class CDImage;
class CDSeries;
class CDStudy;
class IXMLDOMElement;
class IXMLDOMNodeList;

// One cut line: where the plane of the image that is cut meets a slice,
// in that image's pixel coordinates.
class CDIntersectionData {
public:
    CGUID m_instanceUID;
    double m_x1 = 0;
    double m_y1 = 0;
    double m_x2 = 0;
    double m_y2 = 0;
};

// A value of the XML form that is not a list of numbers.
class CExceptionNumberRead : public CGException {
public:
    CExceptionNumberRead() : CGException(L"Invalid number format") {}
    CExceptionNumberRead(const CExceptionNumberRead&) = default;
    CGException* CreateCopy() const override { return new CExceptionNumberRead(*this); }
};

class CDImageStack : public CRefObject {
public:
    // How stacks are described: the series description template, the text
    // of one image ("Image %1") and of several ("Images %1-%2"), and the
    // template of the image numbers ("@00200013@"; empty for none).
    struct FORMAT {
        CString m_description;
        CString m_singleImage;
        CString m_multipleImages;
        CString m_imageNumber;
    };

    class CFactory {
    public:
        // Becomes the process's factory, replacing any earlier one.
        CFactory();
        // Stops being the process's factory when it still is one, so that
        // nobody calls a destroyed one.
        virtual ~CFactory();
        CFactory(const CFactory&) = delete;
        CFactory& operator=(const CFactory&) = delete;

        virtual void CreateImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study) = 0;
    };

    // An empty stack.
    CDImageStack() = default;
    // The slices of the series' usable CT and MR images, in series order.
    CDImageStack(const CDSeries* series, bool checkFrameOfReference);
    // The slices of DICOM-XML data: element's "dicom:set" holds values that
    // every slice shares, each node's "dicom:set" those of one slice.
    // Throws CExceptionNumberRead for a geometric value that is no list of
    // numbers and _com_error(E_POINTER) for a missing element, node list or
    // "dicom:set".
    CDImageStack(IXMLDOMElement* element, IXMLDOMNodeList* nodes, const CString& description,
                 bool checkFrameOfReference);

    // Asks the registered factory to fill the list; without one the list
    // stays as it is.
    static void ComputeImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study);
    static FORMAT GetDescriptionFormat();
    static void SetDescriptionFormat(const CString& description, const CString& singleImage,
                                     const CString& multipleImages, const CString& imageNumber);

    const CString& GetDescription() const { return m_description; }
    void SetDescription(const CString& description) { m_description = description; }
    const CGUID& GetSeriesUID() const { return m_seriesUID; }
    const CGUID& GetFrameOfReferenceUID() const { return m_frameOfReferenceUID; }
    int GetImageCount() const { return m_slices.GetSize(); }
    const CDSlicePlane& GetSlice(int index) const { return *m_slices[index]; }
    // The image indices of the first and last slice; the stack must not be empty.
    int GetFirstImageIndex() const { return m_slices[0]->m_imageIndex; }
    int GetLastImageIndex() const { return m_slices[m_slices.GetSize() - 1]->m_imageIndex; }
    // The positions in the slice list of the lowest and the highest slice
    // location; -1 when the slices have no slice locations.
    int GetFirstSliceIndex() const { return m_firstSliceIndex; }
    int GetLastSliceIndex() const { return m_lastSliceIndex; }

    // Whether cross-reference lines of the stack may be drawn on the image:
    // always without the check, else for an image of the stack's series or
    // of the same (non-empty) frame of reference.
    bool CheckFrameOfReference(const CDImage* image) const;
    // Whether the image's plane cuts at least one slice.
    bool IntersectsWith(const CDImage* image) const;
    // The cut lines of all slices on the image, in slice order; false (the
    // list empty) when the image has no usable plane.
    bool ComputeIntersectionsWith(RGQ<CDIntersectionData>* lines, const CDImage* image) const;

protected:
    ~CDImageStack() override = default;

private:
    // The lowest and highest slice location over the slices added and
    // their positions in the list, while every slice has a location.
    class CLocations {
    public:
        // The location of the slice about to take the position; equal
        // locations keep the earlier slice.
        void Add(double location, int position) {
            if (location > m_highest) {
                m_highest = location;
                m_highestPosition = position;
            }
            if (location < m_lowest) {
                m_lowest = location;
                m_lowestPosition = position;
            }
        }
        void Finish(CDImageStack* stack) const {
            stack->m_firstSliceIndex = m_available ? m_lowestPosition : -1;
            stack->m_lastSliceIndex = m_available ? m_highestPosition : -1;
        }
        // Cleared for good by the first slice without a location.
        bool m_available = true;

    private:
        double m_lowest = 1.7976931348623157e308;
        double m_highest = -1.7976931348623157e308;
        int m_lowestPosition = 0;
        int m_highestPosition = 0;
    };

    RGQ<CDSlicePlane> m_slices;
    int m_firstSliceIndex = 0;
    int m_lastSliceIndex = 0;
    CString m_description;
    bool m_checkFrameOfReference = false;
    CGUID m_seriesUID;
    CGUID m_frameOfReferenceUID;
};
