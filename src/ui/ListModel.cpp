/*
 * Implements the model declared in ListModel.h. Every reading method goes through storedView().
 * For a numbered row, storedView() tries the overlay first, then the column's source: the row
 * number made into `scratch`, nothing, or the ResultTable field read in place. For a later row it
 * reads m_rows at row minus m_tableRows. data() turns those bytes into display text capped near a
 * kilobyte, while cell() returns the whole value in the program's text. Overlay entries are keyed
 * by row and a column id drawn from a counter that only grows, so deleting a column drops its
 * entries without renumbering the others. Every mutator brackets its change with the matching Qt
 * begin/end call or a dataChanged signal so attached views stay in step.
 */
#include "ui/ListModel.h"

#include "db/FieldText.h"
#include "text/Gbk.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <climits>
#include <cstring>

namespace morvane {

namespace {

// A cell shows its bytes up to the first zero byte, as a C string would.
std::string_view beforeZero(std::string_view bytes)
{
    // An empty cell (a NULL among them) may have no bytes at all to search.
    if (bytes.empty()) return bytes;
    // memchr finds the first zero byte; "ab\0cd" shows as "ab".
    if (const void *zero = std::memchr(bytes.data(), 0, bytes.size()))
        return bytes.substr(0, std::size_t(static_cast<const char *>(zero) - bytes.data()));
    return bytes;
}

// Painting lays a cell's whole text out to elide it, which takes seconds for
// a cell of megabytes: only its beginning is shown, cut at a character.
constexpr std::size_t kShownBytes = 1024;

// Cuts only between whole characters, using charLength() from the start. Suppose a two-byte
// character begins at byte 1023: 1023 + 2 exceeds 1024, so the loop stops at end = 1023 and
// appends an ellipsis.
QString shownText(std::string_view bytes)
{
    if (bytes.size() <= kShownBytes) return fromGbk(bytes);
    std::size_t end = 0;
    while (end < kShownBytes) {
        const std::size_t n = charLength(bytes, end);
        if (end + n > kShownBytes) break;
        end += n;
    }
    return fromGbk(bytes.substr(0, end)) + QChar(0x2026);
}

// A field that is not text as it shows: hexadecimal (a screenful of it in
// the grid, all of it for cell()), a geometry in its text form.
Text fieldText(FieldKind kind, std::string_view bytes, std::size_t hexLimit)
{
    // A geometry whose bytes geometryText() cannot read falls back to hexadecimal like any other
    // non-text field.
    if (kind == FieldKind::Geometry) {
        std::string text;
        if (geometryText(bytes, text)) return text;
    }
    return hexText(bytes, hexLimit);
}

// Steps back from byte 1024 past UTF-8 continuation bytes (10xxxxxx) so the cut falls on a
// character's first byte. Say a three-byte character sits at 1022..1024: end moves 1024→1023→1022,
// and bytes 0..1021 are shown. Indexing byte 1024 is valid because the size exceeds 1024 here.
QString shownUtf8(std::string_view bytes)
{
    if (bytes.size() <= kShownBytes) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    std::size_t end = kShownBytes;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(bytes.data(), qsizetype(end)) + QChar(0x2026);
}

} // namespace

ListModel::ListModel(QObject *parent) : QAbstractTableModel(parent) {}

ListModel::~ListModel() = default;

// A flat table: the numbered block comes first, then the rows added one by one, and a valid parent
// has no children.
int ListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) return 0;
    return m_tableRows + int(m_rows.size());
}

int ListModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid()) return 0;
    return int(m_columns.size());
}

std::string_view ListModel::cellView(int row, int column, std::string &scratch) const
{
    return beforeZero(storedView(row, column, scratch));
}

// Only numbered rows can have overlay entries. The empty check skips the hash lookup for a grid
// never edited.
const ListModel::OverlayCell *ListModel::overlayAt(int row, int column) const
{
    if (m_overlay.empty() || row < 0 || row >= m_tableRows || column < 0 || column >= columnCount())
        return nullptr;
    auto it = m_overlay.find(overlayKey(row, m_columns[std::size_t(column)].id));
    return it == m_overlay.end() ? nullptr : &it->second;
}

// Rows added one by one are never NULL. An overlay entry decides before the table does, and the
// row-number and empty columns (negative source) are never NULL.
bool ListModel::cellIsNull(int row, int column) const
{
    if (row < 0 || row >= m_tableRows || column < 0 || column >= columnCount()) return false;
    if (const OverlayCell *o = overlayAt(row, column)) return o->null;
    const int source = m_columns[std::size_t(column)].source;
    return source >= 0 && m_table.isNull(std::size_t(row), source);
}

// An overlay cell from setCell() (raw false) reads as text whatever the field is. One from
// setCellValue() keeps the field's kind.
FieldKind ListModel::cellKind(int row, int column) const
{
    if (row < 0 || row >= m_tableRows || column < 0 || column >= columnCount()) return FieldKind::Text;
    const OverlayCell *o = overlayAt(row, column);
    if (o && !o->raw) return FieldKind::Text;
    return m_table.kind(m_columns[std::size_t(column)].source);
}

// A negative source (row number, nothing) or an index past the table's fields gives null.
const ResultField *ListModel::columnField(int column) const
{
    if (column < 0 || column >= columnCount()) return nullptr;
    const int source = m_columns[std::size_t(column)].source;
    if (source < 0 || std::size_t(source) >= m_table.fields().size()) return nullptr;
    return &m_table.fields()[std::size_t(source)];
}

// The table's UTF-8 flag covers field columns only; the row-number column is made by toText() and
// read as the program's text.
bool ListModel::cellIsUtf8(int row, int column) const
{
    if (row < 0 || row >= m_tableRows || column < 0 || column >= columnCount()) return false;
    if (const OverlayCell *o = overlayAt(row, column)) return o->utf8;
    return m_table.utf8() && m_columns[std::size_t(column)].source >= 0;
}

// The overlay is checked before the row-number case, so setCell() on column 0 of a numbered row
// replaces its number. The view returned may point into `scratch`, which must outlive it; row 0's
// number is "1".
std::string_view ListModel::storedView(int row, int column, std::string &scratch) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
    if (row < m_tableRows) {
        const Column &col = m_columns[std::size_t(column)];
        if (const OverlayCell *o = overlayAt(row, column)) return o->bytes;
        if (col.source == kRowNumber) {
            scratch = toText(row + 1);
            return scratch;
        }
        if (col.source == kNothing) return {};
        return m_table.cell(std::size_t(row), col.source);
    }
    const std::vector<Text> &cells = m_rows[std::size_t(row - m_tableRows)];
    // A short row, such as one appended with empty text and no cells, reads as empty in the
    // missing columns.
    if (std::size_t(column) >= cells.size()) return {};
    return cells[std::size_t(column)];
}

ResultTable::ColumnType ListModel::columnType(int column) const
{
    if (column < 0 || column >= columnCount()) return ResultTable::ColumnType::Text;
    return m_table.columnType(m_columns[std::size_t(column)].source);
}

// Tooltips show the same text as the cell. NULL is both spelled out and painted gray, so it is
// told apart from an empty text.
QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const bool null = cellIsNull(index.row(), index.column());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // NULL reads differently from an empty text.
        if (null) return QStringLiteral("NULL");
        std::string scratch;
        const FieldKind kind = cellKind(index.row(), index.column());
        if (kind != FieldKind::Text)
            return fromGbk(
                fieldText(kind, storedView(index.row(), index.column(), scratch), kShownBytes / 2));
        const std::string_view bytes = cellView(index.row(), index.column(), scratch);
        return cellIsUtf8(index.row(), index.column()) ? shownUtf8(bytes) : shownText(bytes);
    }
    if (role == Qt::ForegroundRole && null) return QBrush(QColor(Qt::gray));
    if (role == Qt::CheckStateRole && m_checkable && index.column() == 0)
        return checkState(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

// A check box change goes through setCheckState(), which ignores a row whose state is unchanged.
bool ListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the check boxes change from the view; texts are not editable.
    if (role != Qt::CheckStateRole || !m_checkable || index.column() != 0 ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    setCheckState(index.row(), value.toInt() == Qt::Checked ? 1 : 0);
    return true;
}

// The vertical header counts from 1 whatever the row's kind.
QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= columnCount()) return {};
    return fromGbk(m_columns[std::size_t(section)].title);
}

Qt::ItemFlags ListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (m_checkable && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

// Every row's column 0 is announced as changed so views draw or remove the check boxes.
void ListModel::setCheckable(bool on)
{
    if (on == m_checkable) return;
    m_checkable = on;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

// The row count is an int, so a model already at INT_MAX refuses with -1. A non-empty text becomes
// the row's column 0.
int ListModel::appendRow(const Text &text)
{
    const int row = rowCount();
    if (row == INT_MAX) return -1;
    beginInsertRows({}, row, row);
    m_rows.emplace_back();
    if (!text.empty()) m_rows.back().push_back(text);
    endInsertRows();
    return row;
}

// On a numbered row the text goes to the overlay as not raw and not NULL, so it reads as plain
// text from then on. A later row grows its cell vector up to `column`.
void ListModel::setCell(int row, int column, const Text &text)
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return;
    if (row < m_tableRows) {
        m_overlay[overlayKey(row, m_columns[std::size_t(column)].id)] = OverlayCell{text, false, false};
    } else {
        std::vector<Text> &cells = m_rows[std::size_t(row - m_tableRows)];
        if (cells.size() <= std::size_t(column)) cells.resize(std::size_t(column) + 1);
        cells[std::size_t(column)] = text;
    }
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::ForegroundRole});
}

// Only numbered rows take a value. Marking it raw keeps the field's kind, so a binary or geometry
// field still shows as such.
void ListModel::setCellValue(int row, int column, const Text &bytes, bool null, bool utf8)
{
    if (row < 0 || column < 0 || row >= m_tableRows || column >= columnCount()) return;
    m_overlay[overlayKey(row, m_columns[std::size_t(column)].id)] = OverlayCell{bytes, null, true, utf8};
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::ForegroundRole});
}

// NULL and out-of-range both give the empty text. UTF-8 bytes are converted to the program's text,
// and a non-text field is formatted whole (limit 0).
Text ListModel::cell(int row, int column) const
{
    std::string scratch;
    if (cellIsNull(row, column)) return {};
    const FieldKind kind = cellKind(row, column);
    if (kind != FieldKind::Text) return fieldText(kind, storedView(row, column, scratch), 0);
    const std::string_view bytes = cellView(row, column, scratch);
    return cellIsUtf8(row, column) ? utf8ToGbk(bytes) : Text(bytes);
}

// Uses storedView(), not cellView(), so the bytes after the first zero are still seen.
bool ListModel::cellHoldsZero(int row, int column) const
{
    std::string scratch;
    return storedView(row, column, scratch).find('\0') != std::string_view::npos;
}

// With no rows there is nothing to announce, so no reset is sent. The table, overlay and checks
// are still dropped. Swapping with empty vectors frees their capacity, not just their contents.
void ListModel::clearRows()
{
    if (rowCount() == 0) {
        m_table = ResultTable();
        m_overlay.clear();
        m_checks.clear();
        return;
    }
    beginResetModel();
    m_table = ResultTable();
    m_tableRows = 0;
    m_overlay.clear();
    std::vector<std::vector<Text>>().swap(m_rows);
    std::vector<std::uint8_t>().swap(m_checks);
    endResetModel();
}

// Rows never checked have no entry and read as 0.
int ListModel::checkState(int row) const
{
    if (row < 0 || std::size_t(row) >= m_checks.size()) return 0;
    return m_checks[std::size_t(row)];
}

// Any state but 1 counts as 0. The vector grows only to store a 1, and no signal is sent when the
// state is unchanged.
void ListModel::setCheckState(int row, int state)
{
    if (row < 0 || row >= rowCount()) return;
    const std::uint8_t value = state == 1 ? 1 : 0;
    if (std::size_t(row) >= m_checks.size()) {
        if (!value) return;
        m_checks.resize(std::size_t(row) + 1, 0);
    }
    if (m_checks[std::size_t(row)] == value) return;
    m_checks[std::size_t(row)] = value;
    if (columnCount() > 0) {
        const QModelIndex at = index(row, 0);
        emit dataChanged(at, at, {Qt::CheckStateRole});
    }
}

// kNothing makes the new column empty for numbered rows as well.
void ListModel::appendColumn(const Text &title)
{
    const int column = columnCount();
    beginInsertColumns({}, column, column);
    // Rows that exist already have nothing in a new column.
    m_columns.push_back(Column{title, m_nextColumnId++, kNothing});
    endInsertColumns();
}

// The low 32 bits of an overlay key are the column id, so only the deleted column's edits are
// erased.
void ListModel::deleteColumn(int column)
{
    if (column < 0 || column >= columnCount()) return;
    beginRemoveColumns({}, column, column);
    const int id = m_columns[std::size_t(column)].id;
    m_columns.erase(m_columns.begin() + column);
    for (std::vector<Text> &cells : m_rows)
        if (std::size_t(column) < cells.size()) cells.erase(cells.begin() + column);
    std::erase_if(m_overlay,
                  [id](const auto &entry) { return std::uint32_t(entry.first) == std::uint32_t(id); });
    endRemoveColumns();
}

// The numbered block is kept but every column now has source kNothing, so its rows show empty
// until setNumberedColumns() or setNumberedRows() points the columns at fields again.
void ListModel::setColumns(const std::vector<Text> &titles)
{
    beginResetModel();
    m_columns.clear();
    m_columns.reserve(titles.size());
    for (const Text &title : titles)
        m_columns.push_back(Column{title, m_nextColumnId++, kNothing});
    for (std::vector<Text> &cells : m_rows)
        cells.clear();
    m_overlay.clear();
    endResetModel();
}

// Titles {"#", "a", "b"} give sources kRowNumber, 0 and 1.
void ListModel::setNumberedColumns(const std::vector<Text> &titles)
{
    beginResetModel();
    m_columns.clear();
    m_columns.reserve(titles.size());
    for (std::size_t j = 0; j < titles.size(); ++j)
        m_columns.push_back(Column{titles[j], m_nextColumnId++, j == 0 ? int(kRowNumber) : int(j) - 1});
    for (std::vector<Text> &cells : m_rows)
        cells.clear();
    m_overlay.clear();
    endResetModel();
}

Text ListModel::columnTitle(int column) const
{
    if (column < 0 || column >= columnCount()) return {};
    return m_columns[std::size_t(column)].title;
}

// Counts above INT_MAX are cut to INT_MAX. From an empty model the rows arrive as one insert (none
// at all for an empty table); otherwise as a reset. Rows added one by one, checks and overlay
// edits are discarded, and the existing columns are re-pointed at the new fields.
void ListModel::setNumberedRows(ResultTable &&table)
{
    const std::size_t available = table.rowCount();
    const int rows = int(std::min<std::size_t>(available, std::size_t(INT_MAX)));
    const bool wasEmpty = rowCount() == 0;
    const auto take = [&] {
        m_table = std::move(table);
        m_tableRows = rows;
        m_overlay.clear();
        std::vector<std::vector<Text>>().swap(m_rows);
        std::vector<std::uint8_t>().swap(m_checks);
        for (std::size_t j = 0; j < m_columns.size(); ++j)
            m_columns[j].source = j == 0 ? int(kRowNumber) : int(j) - 1;
    };
    if (wasEmpty) {
        if (rows == 0) {
            take();
            return;
        }
        beginInsertRows({}, 0, rows - 1);
        take();
        endInsertRows();
    } else {
        beginResetModel();
        take();
        endResetModel();
    }
}

// The returned table starts with m_tableRows = 0, so rows appended to it stay hidden until
// showArrivedRows() counts them.
ResultTable &ListModel::beginNumberedRows()
{
    setNumberedRows(ResultTable());
    return m_table;
}

// Announces only the rows past those already shown. With 100 shown and 350 in the table, rows
// 100..349 are inserted at once.
void ListModel::showArrivedRows()
{
    const int arrived = int(std::min<std::size_t>(m_table.rowCount(), std::size_t(INT_MAX)));
    if (arrived <= m_tableRows) return;
    beginInsertRows({}, m_tableRows, arrived - 1);
    m_tableRows = arrived;
    endInsertRows();
}

} // namespace morvane
