/*
 * Supplies the default answers for engines that have no resolution levels and no streamed
 * expansion: those calls report zero or failure. The row, column and region queries read the
 * description given at construction and fall back to zero or false when it is null. The two
 * setters only store a value for the getters of the class.
 */
#include "finepack/engines/compressorexpander.h"

#include "finepack/engines/ceimagedesc.h"

MCompressorExpander::MCompressorExpander(CEImageDesc* desc) : m_desc(desc) {}

MCompressorExpander::~MCompressorExpander() = default;

bool MCompressorExpander::ExpandToLevel(const void*, unsigned, void*, int) { return false; }

int MCompressorExpander::GetLevelCount() const { return 0; }

int MCompressorExpander::GetLevelStreamSize(int) const { return 0; }

int MCompressorExpander::GetLevelForSize(int, int) const { return 0; }

// The level is ignored, so without an override level 3 of a 512-row image still answers 512.
int MCompressorExpander::GetLevelRows(int) const { return m_desc != nullptr ? m_desc->rows : 0; }

int MCompressorExpander::GetLevelColumns(int) const { return m_desc != nullptr ? m_desc->columns : 0; }

bool MCompressorExpander::SetStripSize(int count) {
    m_stripSize = count;
    return true;
}

bool MCompressorExpander::GetRegion(int* rows, int* columns, int* top, int* left, bool* flag) const {
    if (m_desc == nullptr) return false;
    if (rows != nullptr) *rows = m_desc->rows;
    if (columns != nullptr) *columns = m_desc->columns;
    if (top != nullptr) *top = 0;
    if (left != nullptr) *left = 0;
    if (flag != nullptr) *flag = false;
    return true;
}

void MCompressorExpander::SetType(int type) { m_type = type; }

double MCompressorExpander::GetCompressionRatio() const { return 0.0; }

double MCompressorExpander::GetExpansionRatio() const { return 0.0; }

bool MCompressorExpander::BeginExpand(const void*, unsigned, int, int) { return false; }

int MCompressorExpander::AppendData(const void*, unsigned*) { return 0; }

bool MCompressorExpander::ExpandLevel(int, void*) { return false; }
