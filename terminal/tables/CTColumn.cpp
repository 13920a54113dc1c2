/*
 * Stores a column's attributes and reports changes upward: a setter raises the column's own flag
 * and, when there is a header, the header's too. Numeric and pointer setters do so only when the
 * value differs.
 */
#include "terminal/tables/CTColumn.h"

#include "terminal/tables/CTHeader.h"

void CTColumn::MarkChanged()
{
    m_changed = 1;
    if (m_header) m_header->SetChanged(true);
}

void CTColumn::SetKind(int kind) { Assign(m_kind, kind); }
void CTColumn::SetFlags(int flags) { Assign(m_flags, flags); }
// The cut comes before the comparison, so a declared 40000 is stored as 32767 and sending 40000
// again marks nothing; negative widths pass unchanged.
void CTColumn::SetWidth(int width) { Assign(m_width, width > kMostValueWidth ? kMostValueWidth : width); }
void CTColumn::SetKeyOrder(int order) { Assign(m_keyOrder, order); }
void CTColumn::SetVisible(bool visible) { Assign(m_visible, visible ? 1 : 0); }
void CTColumn::SetPosition(int position) { Assign(m_position, position); }
void CTColumn::SetPixelWidth(int width) { Assign(m_pixelWidth, width); }
void CTColumn::SetEnumData(CEnumData* data) { Assign(m_enumData, data); }

// Texts always mark: comparing them would cost more than a repaint.
void CTColumn::SetCaption(std::string_view caption)
{
    m_caption.assign(caption);
    MarkChanged();
}

void CTColumn::SetText2(std::string_view typeText)
{
    m_typeText.assign(typeText);
    MarkChanged();
}

int CTColumn::IncrementPosition()
{
    ++m_position;
    MarkChanged();
    return m_position;
}

void CTColumn::CopyFrom(const CTColumn& other)
{
    SetEnumData(other.m_enumData);
    SetKeyOrder(other.m_keyOrder);
    SetWidth(other.m_width);
    SetPosition(other.m_position);
    SetPixelWidth(other.m_pixelWidth);
    SetCaption(other.m_caption);
    SetKind(other.m_kind);
    SetFlags(other.m_flags);
    SetText2(other.m_typeText);
    SetVisible(other.m_visible != 0);
    m_decimals = other.m_decimals;
    m_departed = other.m_departed;
    // Must follow the setters, since SetCaption and SetText2 always raise the flag: a source flag
    // of 0 leaves this column unmarked, though its header has already been told of a change.
    m_changed = other.m_changed;
    if (m_changed && m_header) m_header->SetChanged(true);
}
