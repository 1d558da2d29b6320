#pragma once
// The model behind ListView. Rows come in two kinds: rows added one by one
// (small lists), each a vector of cells in the program's text; and one
// numbered block taken whole from a ResultTable (the data grid), where column
// 0 is the row number computed on the fly and the other columns read the
// table's fields in place, as the bytes that arrived (GBK or UTF-8). Edits of
// numbered rows go to an overlay, so the block is never copied. Cells are
// converted to UTF-16 only in data(), which shows the first kilobyte of a
// longer cell; cell() always gives the whole text, in the program's text.
#include "db/ResultTable.h"
#include "text/Text.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvane {

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(QObject *parent = nullptr);
    ~ListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setCheckable(bool on);
    bool checkable() const { return m_checkable; }

    int appendRow(const Text &text);
    void setCell(int row, int column, const Text &text);
    // The cell's bytes up to the first zero byte; empty when out of range.
    // A field that is not text gives its text as shown (hexadecimal, or a
    // geometry's text form); a NULL gives the empty text.
    Text cell(int row, int column) const;
    // A NULL of the numbered block, or one put there with setCellValue.
    bool cellIsNull(int row, int column) const;
    // How the field shown in the column reads; Text outside the numbered block.
    FieldKind cellKind(int row, int column) const;
    // What the answer says of the field that a column of the numbered block
    // shows; null for column 0 and for columns without a field.
    const ResultField *columnField(int column) const;
    // A numbered row's cell takes a field's bytes as the server sent them
    // (read as the column's field reads; UTF-8 from a utf8mb4 connection),
    // or NULL.
    void setCellValue(int row, int column, const Text &bytes, bool null, bool utf8 = false);
    // True when the stored bytes go on after a zero byte, so cell() is not
    // the whole value.
    bool cellHoldsZero(int row, int column) const;
    void clearRows();
    int checkState(int row) const;
    void setCheckState(int row, int state);

    void appendColumn(const Text &title);
    void deleteColumn(int column);
    // Replaces every column at once (one reset): rows stay, with nothing in
    // the new columns until the next fill.
    void setColumns(const std::vector<Text> &titles);
    Text columnTitle(int column) const;
    // Replaces the columns by these titles, column j showing field j - 1 of
    // the numbered block (column 0 its row number); rows stay.
    void setNumberedColumns(const std::vector<Text> &titles);

    // Replaces all rows by a numbered view of `table` (one notification).
    void setNumberedRows(ResultTable &&table);
    // The same with rows that are still to come: the caller (or a thread of
    // its) appends them to the table given, and each showArrivedRows() shows
    // those appended since the last one in one insert notification.
    ResultTable &beginNumberedRows();
    void showArrivedRows();
    const ResultTable &numberedTable() const { return m_table; }
    // The cell's bytes as stored, zero bytes included (an export writes
    // them whole); `scratch` holds them when they are made on the fly.
    std::string_view storedView(int row, int column, std::string &scratch) const;
    // storedView() gives UTF-8 (from a utf8mb4 connection) rather than the
    // program's text.
    bool cellIsUtf8(int row, int column) const;
    // What the server says the column's field holds; Text for a column
    // that shows none.
    ResultTable::ColumnType columnType(int column) const;

private:
    // Where a column of a numbered row takes its text from.
    enum : int { kRowNumber = -1, kNothing = -2 };
    struct Column {
        Text title;
        int id;
        int source; // field index of the numbered table, or kRowNumber / kNothing
    };

    std::string_view cellView(int row, int column, std::string &scratch) const;
    static std::uint64_t overlayKey(int row, int columnId)
    {
        return (std::uint64_t(std::uint32_t(row)) << 32) | std::uint32_t(columnId);
    }

    std::vector<Column> m_columns;
    int m_nextColumnId = 0;
    bool m_checkable = false;

    ResultTable m_table; // rows 0 .. m_table.rowCount() - 1
    int m_tableRows = 0;
    struct OverlayCell {
        Text bytes;
        bool null = false;
        bool raw = false;  // the field's bytes, read as the column's field reads
        bool utf8 = false; // those bytes are UTF-8
    };
    const OverlayCell *overlayAt(int row, int column) const;
    std::unordered_map<std::uint64_t, OverlayCell> m_overlay;
    std::vector<std::vector<Text>> m_rows; // the rows after the numbered block
    std::vector<std::uint8_t> m_checks;    // grows on demand; missing = 0
};

} // namespace morvane
