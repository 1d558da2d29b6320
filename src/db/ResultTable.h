#pragma once
// The rows of one answer held compactly as the bytes that arrived (GBK, or
// UTF-8 from a utf8mb4 connection): each row is one block
// of [cell end offsets][cell bytes] inside large chunks, plus one pointer per
// row. A NULL reads as an empty cell that isNull() tells apart. Nothing is
// converted here; the grid converts only the cells it paints.
//
// One thread may append rows while others read: a row, once counted by
// rowCount(), never moves and never changes until clear(), so a reader may
// show the rows counted so far while the rest still arrive. What the
// compiler cannot hold is asserted (builds with assertions on: the
// ThreadSanitizer run).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// How a field's bytes read: as text, as bytes (shown in hexadecimal), as the
// bits of a BIT column, or as a geometry in the server's binary form.
enum class FieldKind { Text, Binary, Bit, Geometry };

// What the answer says of one of its columns.
struct ResultField {
    std::string name;     // as the answer titles it (an alias included)
    std::string column;   // the table column it comes from; empty for an expression
    std::string table;    // the table it comes from, as the statement named it
    std::string database; // that table's database
    FieldKind kind = FieldKind::Text;
};

class ResultTable {
public:
    ResultTable() = default;
    ResultTable(ResultTable &&other) noexcept;
    ResultTable &operator=(ResultTable &&other) noexcept;

    // What the server says a column holds, for whoever hands the values on
    // as numbers (an export to a spreadsheet).
    enum class ColumnType : std::uint8_t { Text, Exact, Floating };

    // Back to an empty table of no columns. Not while another thread uses
    // the table: the thread that fills it hands it back first (the round
    // trip returns); asserted against a row being appended meanwhile.
    void clear();
    // Only on an empty table (asserted): the filling thread may set it while
    // others read, who look at the columns only with the rows they count.
    void setColumnCount(int columns);
    int columnCount() const { return m_columns.load(std::memory_order_relaxed); }
    // Set with the column count, by the same rule: before the first row.
    void setFields(std::vector<ResultField> fields) { m_fields = std::move(fields); }
    // Empty when the answer's columns were not described.
    const std::vector<ResultField> &fields() const { return m_fields; }
    FieldKind kind(int column) const
    {
        return column >= 0 && std::size_t(column) < m_fields.size() ? m_fields[std::size_t(column)].kind
                                                                    : FieldKind::Text;
    }
    // The cells are UTF-8 rather than the program's text. Set like the
    // column count, by the filling thread before its first row.
    void setUtf8(bool utf8) { m_utf8.store(utf8, std::memory_order_relaxed); }
    bool utf8() const { return m_utf8.load(std::memory_order_relaxed); }
    // Text for every column until set, like the count only on an empty
    // table (asserted); read once the rows are in.
    void setColumnTypes(std::vector<ColumnType> types);
    ColumnType columnType(int column) const
    {
        return column >= 0 && std::size_t(column) < m_types.size() ? m_types[std::size_t(column)]
                                                                   : ColumnType::Text;
    }
    // The rows appended so far; what they hold is visible to the thread
    // that reads this count.
    std::size_t rowCount() const { return m_rowCount.load(std::memory_order_acquire); }

    // fields[i] may be null (SQL NULL); lengths[i] is its byte count. One
    // thread at a time (asserted).
    void appendRow(const char *const *fields, const unsigned long *lengths);
    // Empty for NULL, an out-of-range row or column.
    std::string_view cell(std::size_t row, int column) const;
    bool isNull(std::size_t row, int column) const;

    // Bytes of cell contents held (what the server sent, without framing).
    std::size_t payloadBytes() const { return m_payload; }
    // Bytes this table has allocated for rows, offsets and the row index.
    std::size_t allocatedBytes() const;

private:
    char *reserve(std::size_t bytes);
    // Row pointers live in pages that never move: page k holds
    // 2^(kFirstPageBits + k) rows, so a few dozen pages hold any count.
    static constexpr int kFirstPageBits = 10;
    static constexpr int kPages = 48;
    static std::size_t pageSize(int page) { return std::size_t(1) << (kFirstPageBits + page); }
    const char *&rowSlot(std::size_t row) const;

    std::atomic<int> m_columns{0};
    std::vector<ResultField> m_fields;
    std::atomic<bool> m_utf8{false};
    std::vector<ColumnType> m_types;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::vector<std::size_t> m_chunkSizes;
    std::size_t m_chunkUsed = 0;
    std::array<std::unique_ptr<const char *[]>, kPages> m_pages;
    std::atomic<std::size_t> m_rowCount{0};
    std::size_t m_payload = 0;
    // A row is being appended: kept by builds with assertions, for them.
    std::atomic<bool> m_appending{false};
};

} // namespace morvane
