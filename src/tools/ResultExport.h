#pragma once
// Writing a result to a file: CSV (UTF-8 with a byte-order mark, so that
// Excel reads Chinese right; quoted as RFC 4180; NULL as an empty field) or
// an Excel workbook (.xlsx: numbers as numbers, the header row frozen).
// Runs on any thread; nothing here shows UI.
#include "db/Connection.h"
#include "db/ResultTable.h"
#include "text/Text.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct ExportTable {
    std::vector<Text> titles; // GBK, one per column
    std::vector<ResultTable::ColumnType> types;
    std::size_t rows = 0;
    // A cell's GBK bytes; `scratch` may hold them.
    std::function<std::string_view(std::size_t row, int column, std::string &scratch)> cell;
};

enum class ExportFormat { Csv, Xlsx };

struct ExportOutcome {
    bool ok = false;
    bool cancelled = false;
    Text error; // GBK, when neither
    // Cells longer than a workbook cell holds (32 767 characters), written cut.
    std::uint64_t cutCells = 0;
    // Worksheets written (a workbook sheet holds 1 048 575 rows below its header).
    int sheets = 0;
};

// Writes next to `path` and renames over it only when complete, so a
// cancelled or failed export leaves whatever file was there. `done` counts
// the rows written; `stop` cancelled ends the work.
ExportOutcome exportTable(const ExportTable &table, ExportFormat format, const std::string &path,
                          const RoundTripControl &stop, std::atomic<std::uint64_t> &done);

// One CSV field as written (without the separator).
void appendCsvField(std::string &out, std::string_view gbk);

// Rows below the header that one worksheet holds.
constexpr std::size_t kSheetRows = 1048575;

} // namespace morvane
