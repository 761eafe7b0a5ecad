// CSLayoutDef: a screen layout as text ({ "name" } and a body) and the cell
// tree parsed from it: how a rectangle divides into cells given by their
// corner fractions, into a grid of rows and columns, or into one full cell
// with a sub-layout, each cell again divisible. A handle: copies share one
// counted representation, and a parse through one is seen by all of them.
// A text fails to parse when its bodies nest deeper than kMaxDepth or it
// asks for more than kMaxCells cells in all (grids copy their template into
// every cell), so that no text can exhaust the stack or the memory.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/geometry.h"

#include <memory>
#include <vector>

class CSLayoutDef {
public:
    static constexpr int kMaxDepth = 32;
    static constexpr long long kMaxCells = 100000;

    class CTree;
    // A cell: its edges as fractions of the rectangle of the list that holds
    // it (0 the left or top edge, 1 the right or bottom one) and its own
    // division, if any.
    class CCell {
    public:
        CCell(double left, double top, double right, double bottom)
            : m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}
        std::unique_ptr<CTree> m_tree;
        double m_left;
        double m_top;
        double m_right;
        double m_bottom;
    };
    // An ordered list of owned cells; an empty list is valid. Copies are deep.
    class CTree {
    public:
        CTree() = default;
        CTree(const CTree& other);
        CTree& operator=(const CTree&) = delete;

        int GetSize() const { return static_cast<int>(m_cells.size()); }
        CCell* GetAt(int i) const { return m_cells.at(static_cast<std::size_t>(i)).get(); }
        void Add(std::unique_ptr<CCell> cell) { m_cells.push_back(std::move(cell)); }
        // Leaf cells: a cell with a sub-tree counts its sub-tree's leaves (an
        // empty one none), a cell without counts 1.
        int CountLeaves() const;
        // Cells at every level.
        long long CountCells() const;

    private:
        std::vector<std::unique_ptr<CCell>> m_cells;
    };

    // The empty text, which every default-constructed definition shares.
    static const CSLayoutDef _layoutEmpty;

    CSLayoutDef(const CSLayoutDef& other = _layoutEmpty);
    explicit CSLayoutDef(CString definition);
    // The definition with its name put in: between its first two quotation
    // marks, or, when it has fewer, in a header of its own in front of it.
    CSLayoutDef(CString name, CString definition);
    ~CSLayoutDef();

    CSLayoutDef& operator=(const CSLayoutDef& other);
    CSLayoutDef& operator=(CString definition);

    void Empty() { *this = _layoutEmpty; }
    // 1 when the name that the last parse read is empty (also before any parse).
    int IsEmpty() const;
    CString GetName() const;
    CString GetDefinition() const;
    // Equal names.
    bool operator==(const CSLayoutDef& other) const;

    // 1 when the text parses; it is parsed once per representation.
    int Parse() const;
    // Null when the text does not parse; the representation owns the tree.
    CTree* GetParsedTree() const;
    // Leaf cells of the whole tree; -1 when the text does not parse.
    int GetTotalSize() const;
    // index -1: cells of the root list; (i, -1): cells of root cell i's
    // sub-tree; (i, j): leaves of the sub-tree of cell j of root cell i's
    // sub-tree. -1 when the text does not parse or an addressed cell has no
    // sub-tree (or does not exist).
    int GetSize(int index, int subIndex) const;
    // The rectangles of the addressed list laid into area: index -1 the root
    // list, (i, -1) root cell i's sub-tree, each cell divided one level
    // further; (i, j) the sub-tree of cell j below that, down to its leaves.
    // Empty when the list does not exist.
    void GetRect(RG<CRect>* rects, const CRect& area, int index, int subIndex) const;

private:
    struct CData;
    explicit CSLayoutDef(CData* data) : m_data(data) {}
    void Release();

    CData* m_data;
};
