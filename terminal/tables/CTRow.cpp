/*
 * Stores, shows and marks the cells of a row, and builds its key and sort key. A store goes from
 * the row to the cell, which cleans the text by its column's kind, flags itself, drops its
 * override and marks the row and the row set changed. Reads prefer the override, then let the
 * column decode or format the stored text. The header can gain columns after a row is built:
 * writes grow the cells first, while reads treat a cell not yet made as empty.
 */
#include "terminal/tables/CTRow.h"

#include <cstdint>
#include <stdexcept>

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ValueKinds.h"

using kestra::tables::BuildSortKeyPart;

namespace {
// Lets GetText return a reference even where the row has no cell yet.
const std::string kEmpty;
}

// ---- CTField ----

const CTColumn& CTField::GetColumn() const { return *m_row->GetHeader().GetColumn(m_column); }

void CTField::SetText(const char* data, int length, bool normalize)
{
    // With a negative length the data must end in a zero byte; otherwise exactly length bytes are
    // taken, zeros included.
    const std::string_view text = length < 0 ? std::string_view(data) : std::string_view(data, length);
    SetText(text, normalize);
}

void CTField::SetText(std::string_view text, bool normalize)
{
    if (normalize) {
        // The cell's column exists: no range check on this path.
        const int kind = m_row->GetHeader().GetColumns()[static_cast<size_t>(m_column)]->GetKind();
        kestra::tables::CleanStoredTextTo(kind, text, m_text);
    } else {
        m_text.assign(text);
    }
    SetChanged(true);
}

void CTField::SetChanged(bool changed)
{
    if (changed) {
        m_flags |= kChanged;
        m_row->SetChanged(true);
        if (m_flags & kHasOverride) DropOverride();
    } else {
        // Unmarking is local to the cell: the row's flag and the override stay.
        m_flags &= static_cast<uint8_t>(~kChanged);
    }
}

void CTField::DropOverride()
{
    // Flag and map entry go together, because GetOverrideText trusts the flag and does not check
    // the lookup.
    m_flags &= static_cast<uint8_t>(~kHasOverride);
    if (m_row->m_overrides) m_row->m_overrides->erase(m_column);
}

void CTField::SetOverrideText(std::string_view text)
{
    if (text.empty()) {
        if (m_flags & kHasOverride) DropOverride();
        return;
    }
    auto& overrides = m_row->m_overrides;
    if (!overrides) overrides = std::make_unique<std::map<int, std::string>>();
    (*overrides)[m_column].assign(text);
    // Nothing is marked changed here; a caller that needs a repaint has to mark the row itself.
    m_flags |= kHasOverride;
}

const std::string* CTField::GetOverrideText() const
{
    if (!(m_flags & kHasOverride)) return nullptr;
    const auto found = m_row->m_overrides->find(m_column);
    return &found->second;
}

void CTField::GetDisplayText(std::string& out) const
{
    if (const std::string* text = GetOverrideText()) {
        out = *text;
        return;
    }
    GetColumn().DecodeValue(out, m_text, m_row->GetDecimals());
}

void CTField::Format(std::string& out, bool normalize) const
{
    if (const std::string* text = GetOverrideText()) {
        out = *text;
        return;
    }
    out = m_text;
    GetColumn().FormatValue(out, normalize, m_row->GetDecimals());
}

int CTField::GetColumnWidth() const { return GetColumn().GetWidth(); }

// ---- CTRow ----

CTRow::CTRow(CTRowSet* rowSet) : m_slot(kestra::tables::detail::RankTree::kNil), m_rowSet(rowSet)
{
    if (!rowSet) throw std::invalid_argument("CTRow: a row needs its row set");
    // A new row counts as changed from the start, but stays out of m_ownFlaggedRows, which covers
    // just rows that have a slot.
    m_changedStamp = rowSet->m_changeStamp;
    GrowFields();
    m_rowSet->m_changed = 1;
    m_rowSet->m_rowsMaybeChanged = true;
}

CTRow::~CTRow() = default;

std::unique_ptr<CTRow> CTRow::CopyOutsideTheSet(const CTRow& row)
{
    auto copy = std::make_unique<CTRow>(row.m_rowSet);
    const int columns = row.GetColumnCount();
    for (int i = 0; i < columns; ++i) {
        const CTField* field = row.FindField(i);
        // The text goes in before the override, since SetText drops any override.
        if (field) copy->GetField(i)->SetText(field->GetText(), true);
        if (const std::string* shown = field ? field->GetOverrideText() : nullptr)
            copy->GetField(i)->SetOverrideText(*shown);
    }
    copy->m_key = row.m_key;
    copy->m_decimals = row.m_decimals;
    copy->m_minStep = row.m_minStep;
    return copy;
}

CTHeader& CTRow::GetHeader() const { return m_rowSet->GetHeader(); }
int CTRow::GetColumnCount() const { return m_rowSet->GetHeader().GetColumnCount(); }

void CTRow::GrowFields()
{
    const int count = GetColumnCount();
    if (static_cast<int>(m_fields.size()) >= count) return;
    // Growing can move the cells, which ends the life of pointers from GetField. Overrides are
    // unaffected, being kept by column number in the row.
    m_fields.reserve(count);
    for (int i = static_cast<int>(m_fields.size()); i < count; ++i)
        m_fields.emplace_back(this, i);
}

CTField* CTRow::GetField(int index)
{
    if (index < 0 || index >= GetColumnCount()) throw std::invalid_argument("CTRow: column out of range");
    GrowFields();
    return &m_fields[index];
}

const CTField* CTRow::FindField(int index) const
{
    if (index < 0 || index >= GetColumnCount()) throw std::invalid_argument("CTRow: column out of range");
    return index < static_cast<int>(m_fields.size()) ? &m_fields[index] : nullptr;
}

const std::string& CTRow::GetText(int index) const
{
    const CTField* field = FindField(index);
    return field ? field->GetText() : kEmpty;
}

void CTRow::GetDisplayText(std::string& out, int index) const
{
    if (const CTField* field = FindField(index)) {
        field->GetDisplayText(out);
    } else {
        // Decodes an empty text, so a cell not yet made looks the same as an empty one.
        GetHeader().GetColumn(index)->DecodeValue(out, kEmpty, m_decimals);
    }
}

std::string CTRow::GetDisplayText(int index) const
{
    std::string out;
    GetDisplayText(out, index);
    return out;
}

void CTRow::SetText(int index, std::string_view text) { GetField(index)->SetText(text, true); }

void CTRow::SetTextLength(int index, const char* data, int length) { GetField(index)->SetText(data, length, true); }

const std::string* CTRow::GetTextByName(std::string_view name) const
{
    const int index = GetHeader().FindColumn(name);
    // Null means no such column; an empty cell gives a pointer to an empty text.
    return index < 0 ? nullptr : &GetText(index);
}

void CTRow::GetDisplayTextByName(std::string& out, std::string_view name) const
{
    const int index = GetHeader().FindColumn(name);
    if (index < 0) {
        out.clear();
    } else {
        GetDisplayText(out, index);
    }
}

std::string CTRow::GetDisplayTextByName(std::string_view name) const
{
    std::string out;
    GetDisplayTextByName(out, name);
    return out;
}

void CTRow::SetTextByName(std::string_view name, std::string_view text)
{
    const int index = GetHeader().FindColumn(name);
    if (index >= 0) SetText(index, text);
}

bool CTRow::IsChanged() const
{
    // The flag is a match with the set's current stamp, so a new stamp there unflags rows without
    // visiting them.
    if (m_changedStamp == m_rowSet->m_changeStamp) return true;
    return m_slot != kestra::tables::detail::RankTree::kNil && m_rowSet->IsRowLineMarked(m_slot);
}

void CTRow::SetChanged(bool changed)
{
    SetChangedFlag(changed);
    if (changed) m_rowSet->m_changed = 1;
}

void CTRow::SetChangedFlag(bool changed)
{
    const bool inSet = m_slot != kestra::tables::detail::RankTree::kNil;
    const bool wasFlagged = m_changedStamp == m_rowSet->m_changeStamp;
    if (changed) {
        // Counted just on the step from unflagged to flagged, so marking a row twice adds one, not
        // two.
        if (inSet && !wasFlagged) ++m_rowSet->m_ownFlaggedRows;
        m_changedStamp = m_rowSet->m_changeStamp;
        m_rowSet->m_rowsMaybeChanged = true;
    } else {
        if (inSet && wasFlagged) --m_rowSet->m_ownFlaggedRows;
        // Reads as unflagged as long as the set's current stamp is not 0.
        m_changedStamp = 0;
        // Without this, IsChanged would still answer true for a row whose line is marked.
        if (m_slot != kestra::tables::detail::RankTree::kNil) m_rowSet->Lines().Unmark(m_slot);
        m_rowSet->m_rowsChangedCertain = false;
    }
}

void CTRow::SetMark(int mark)
{
    if (mark == m_mark) return;
    m_mark = mark;
    // Takes the count after raising it: a reader who saw 5 finds 6 here, and MarkChangedSince(5)
    // is true.
    m_markStamp = ++m_rowSet->m_markChanges;
    SetChanged(true);
}

void CTRow::SetDecimals(int decimals)
{
    // Done before the comparison, so a second count out of range finds -1 already there and marks
    // nothing.
    if (decimals < INT16_MIN || decimals > INT16_MAX) decimals = -1;
    if (decimals == m_decimals) return;
    m_decimals = static_cast<int16_t>(decimals);
    // The decimals take part in decoding and formatting, so any cell may now look different; this
    // also drops the overrides.
    SetAllFieldsChanged(true);
    // Still needed when the header has no columns, as the loop over the cells then marks nothing.
    SetChanged(true);
}

void CTRow::SetMinStep(int step)
{
    if (step == m_minStep) return;
    m_minStep = static_cast<int16_t>(step);
    SetChanged(true);
}

void CTRow::SetKey(std::string_view key)
{
    // Changes the row's own copy of the key and none of the set's indexes.
    m_key.assign(key);
    SetChanged(true);
}

void CTRow::SetForeHighlight(int colour, Clock::time_point time)
{
    m_foreHighlight = colour;
    m_foreHighlightTime = time == Clock::time_point{} ? Clock::now() : time;
}

void CTRow::SetBackHighlight(int colour, Clock::time_point time)
{
    m_backHighlight = colour;
    m_backHighlightTime = time == Clock::time_point{} ? Clock::now() : time;
}

void CTRow::SetAllFieldsChanged(bool changed)
{
    GrowFields();
    for (CTField& field : m_fields)
        field.SetChanged(changed);
}

void CTRow::InitFields()
{
    // The cells go first, and their override flags with them, so that no flag is left pointing at
    // a missing map.
    m_fields.clear();
    m_overrides.reset();
    GrowFields();
    SetChanged(true);
}

std::string CTRow::BuildKey() const
{
    std::string key, part;
    const CTHeader& header = GetHeader();
    // Parts are joined in header order; the key order's value just tells whether a column takes
    // part.
    for (int i = 0; i < header.GetColumnCount(); ++i) {
        const CTColumn& column = *header.GetColumn(i);
        if (column.GetKeyOrder() < 0) continue;
        if (const CTField* field = FindField(i)) {
            field->Format(part, true);
        } else {
            // Still holds the previous key column's text.
            part.clear();
            column.FormatValue(part, true, m_decimals);
        }
        const int kind = column.GetKind();
        // As bytes, -05 sorts after -03 although it is less, so the digits of negative numbers are
        // inverted to turn their order round. The kind is tested because a text may also begin
        // with a minus sign, and it must stay as it is.
        if (!part.empty() && part[0] == '-' &&
            (kind == kestra::tables::kKindInteger || kind == kestra::tables::kKindTwoDecimals ||
             kind == kestra::tables::kKindPrice || kind == kestra::tables::kKindDecimal)) {
            InvertDigits(part);
        }
        key += part;
    }
    return key;
}

bool CTRow::BuildSortKey(std::string& out) const
{
    const auto& columns = m_rowSet->GetSortColumns();
    if (columns.empty()) return false;
    const CTHeader& header = GetHeader();
    std::string key, normalized, display;
    for (const SSortColInfo& sort : columns) {
        // A sort column the header no longer has adds nothing.
        if (sort.column < 0 || sort.column >= header.GetColumnCount()) continue;
        const CTColumn& column = *header.GetColumn(sort.column);
        const CTField* field = FindField(sort.column);
        // A price is sorted by its display text, the other kinds by their fixed-width form.
        if (column.GetKind() == kestra::tables::kKindPrice) {
            display.clear();
            if (field) {
                field->GetDisplayText(display);
            } else {
                column.DecodeValue(display, kEmpty, m_decimals);
            }
        } else if (field) {
            field->Format(normalized, true);
        } else {
            normalized.clear();
            column.FormatValue(normalized, true, m_decimals);
        }
        // The direction goes into each part, so one plain comparison of whole keys can sort one
        // column upwards and the next downwards.
        key += BuildSortKeyPart(column.GetKind(), column.GetWidth(), normalized, display, sort.ascending != 0);
    }
    // If every sort column was skipped, the key is empty and the result still true, so such rows
    // all tie.
    out = std::move(key);
    return true;
}
