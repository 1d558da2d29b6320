#include "tools/ResultExport.h"

#include "text/Gbk.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace morvane {

namespace {

// Rows between looks at the cancel signal and updates of the count.
constexpr std::size_t kStride = 1024;
constexpr std::size_t kFlushBytes = std::size_t(1) << 20;
// Characters a workbook cell holds.
constexpr std::size_t kCellChars = 32767;

bool isAscii(std::string_view bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void appendUtf8(std::string &out, std::string_view gbk)
{
    if (isAscii(gbk))
        out.append(gbk);
    else
        out += gbkToUtf8(gbk);
}

Text systemError(const char *what)
{
    return utf8ToGbk(std::string(what) + "：" + std::strerror(errno));
}

// The file being written: a name beside the target, removed unless renamed.
class PartFile {
public:
    explicit PartFile(const std::string &path)
        : m_target(path), m_part(path + ".part-" + std::to_string(getpid()))
    {
    }
    ~PartFile()
    {
        if (!m_kept) std::remove(m_part.c_str());
    }
    const std::string &path() const { return m_part; }
    bool keep(Text &error)
    {
        if (std::rename(m_part.c_str(), m_target.c_str()) != 0) {
            error = systemError("无法写入文件");
            return false;
        }
        m_kept = true;
        return true;
    }

private:
    std::string m_target;
    std::string m_part;
    bool m_kept = false;
};

ExportOutcome writeCsv(const ExportTable &table, const std::string &path, const RoundTripControl &stop,
                       std::atomic<std::uint64_t> &done)
{
    ExportOutcome outcome;
    PartFile part(path);
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(part.path().c_str(), "wb"), std::fclose);
    if (!file) {
        outcome.error = systemError("无法创建文件");
        return outcome;
    }
    std::string out = "\xEF\xBB\xBF";
    out.reserve(kFlushBytes + (kFlushBytes >> 2));
    auto flush = [&] {
        if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()) return false;
        out.clear();
        return true;
    };
    const int columns = int(table.titles.size());
    for (int c = 0; c < columns; ++c) {
        if (c) out += ',';
        appendCsvField(out, table.titles[std::size_t(c)]);
    }
    out += "\r\n";
    std::string scratch;
    for (std::size_t r = 0; r < table.rows; ++r) {
        if (r % kStride == 0) {
            if (stop.cancelled()) {
                outcome.cancelled = true;
                return outcome;
            }
            done.store(r, std::memory_order_relaxed);
        }
        for (int c = 0; c < columns; ++c) {
            if (c) out += ',';
            appendCsvField(out, table.cell(r, c, scratch));
        }
        out += "\r\n";
        if (out.size() >= kFlushBytes && !flush()) {
            outcome.error = systemError("写入失败");
            return outcome;
        }
    }
    if (!flush() || std::fflush(file.get()) != 0) {
        outcome.error = systemError("写入失败");
        return outcome;
    }
    if (std::fclose(file.release()) != 0) {
        outcome.error = systemError("写入失败");
        return outcome;
    }
    done.store(table.rows, std::memory_order_relaxed);
    outcome.ok = part.keep(outcome.error);
    outcome.sheets = 1;
    return outcome;
}

// Significant digits of a decimal number's text; -1 when it is not one.
int significantDigits(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    int digits = 0;
    bool leading = true;
    bool any = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return -1;
        any = true;
        if (c == '0' && leading) continue;
        leading = false;
        ++digits;
    }
    return any ? digits : -1;
}

// The value as a workbook number when it is one exactly: a spreadsheet
// number holds 15 digits, so a longer integer or decimal stays text rather
// than come back changed.
bool asNumber(std::string_view text, ResultTable::ColumnType type, double &value)
{
    if (type == ResultTable::ColumnType::Text || text.empty() || text.size() > 64) return false;
    if (type == ResultTable::ColumnType::Exact) {
        const int digits = significantDigits(text);
        if (digits < 0 || digits > 15) return false;
    }
    char buffer[72];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    char *end = nullptr;
    value = std::strtod(buffer, &end);
    return end == buffer + text.size() && std::isfinite(value);
}

// Cuts UTF-8 text to the characters one cell holds; true when it did.
bool cutToCell(std::string &utf8)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
        if (++chars > kCellChars) {
            utf8.resize(i);
            return true;
        }
    }
    return false;
}

// A workbook written row by row: a sheet begins with the titles in bold,
// frozen, and a result longer than one sheet goes on in the next.
class XlsxWriter {
public:
    XlsxWriter(const ExportTable &table, ExportOutcome &outcome) : m_table(table), m_outcome(outcome)
    {
        m_columns = int(std::min<std::size_t>(table.titles.size(), LXW_COL_MAX));
    }
    ~XlsxWriter()
    {
        // Not closed: nothing more is written, and the sheets' scratch files go.
        if (m_book) lxw_workbook_free(m_book);
    }
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    bool open(const std::string &path)
    {
        lxw_workbook_options options = {};
        // Rows go to the file as they are written, so a million of them
        // take no more memory than one.
        options.constant_memory = LXW_TRUE;
        // A sheet's text past 4 GB needs the zip format's 64-bit sizes,
        // which some older readers refuse: only a very large result gets them.
        options.use_zip64 =
            m_table.rows * m_table.titles.size() > std::size_t(40) << 20 ? LXW_TRUE : LXW_FALSE;
        m_book = workbook_new_opt(path.c_str(), &options);
        if (!m_book) return false;
        m_bold = workbook_add_format(m_book);
        format_set_bold(m_bold);
        return true;
    }

    bool writeRow(std::size_t r)
    {
        if (r % kSheetRows == 0 && !newSheet()) return false;
        const auto row = lxw_row_t(r % kSheetRows + 1);
        for (int c = 0; c < m_columns; ++c) {
            const std::string_view cell = m_table.cell(r, c, m_scratch);
            if (cell.empty()) continue;
            double number = 0;
            if (asNumber(cell, m_table.types[std::size_t(c)], number)) {
                m_failure = worksheet_write_number(m_sheet, row, lxw_col_t(c), number, nullptr);
            } else {
                m_utf8.clear();
                // The file's text cannot hold a zero byte; the value ends there.
                appendUtf8(m_utf8, cell.substr(0, std::min(cell.find('\0'), cell.size())));
                if (cutToCell(m_utf8)) ++m_outcome.cutCells;
                m_failure = worksheet_write_string(m_sheet, row, lxw_col_t(c), m_utf8.c_str(), nullptr);
            }
            if (m_failure) return false;
        }
        return true;
    }

    bool finish()
    {
        if (!m_sheet && !newSheet()) return false; // an empty result still has its titles
        m_failure = workbook_close(m_book);
        m_book = nullptr;
        return m_failure == LXW_NO_ERROR;
    }

    Text error() const { return "写入失败："_gbk + utf8ToGbk(m_failure ? lxw_strerror(m_failure) : ""); }

private:
    bool newSheet()
    {
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        ++m_outcome.sheets;
        if (!m_sheet) return false;
        worksheet_freeze_panes(m_sheet, 1, 0);
        for (int c = 0; c < m_columns; ++c) {
            m_utf8 = gbkToUtf8(m_table.titles[std::size_t(c)]);
            cutToCell(m_utf8);
            m_failure = worksheet_write_string(m_sheet, 0, lxw_col_t(c), m_utf8.c_str(), m_bold);
            if (m_failure) return false;
        }
        return true;
    }

    const ExportTable &m_table;
    ExportOutcome &m_outcome;
    int m_columns = 0;
    lxw_workbook *m_book = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_error m_failure = LXW_NO_ERROR;
    std::string m_utf8;
    std::string m_scratch;
};

ExportOutcome writeXlsx(const ExportTable &table, const std::string &path, const RoundTripControl &stop,
                        std::atomic<std::uint64_t> &done)
{
    ExportOutcome outcome;
    PartFile part(path);
    XlsxWriter writer(table, outcome);
    if (!writer.open(part.path())) {
        outcome.error = "无法创建文件"_gbk;
        return outcome;
    }
    for (std::size_t r = 0; r < table.rows; ++r) {
        if (r % kStride == 0) {
            if (stop.cancelled()) {
                outcome.cancelled = true;
                return outcome;
            }
            done.store(r, std::memory_order_relaxed);
        }
        if (!writer.writeRow(r)) {
            outcome.error = writer.error();
            return outcome;
        }
    }
    if (!writer.finish()) {
        outcome.error = writer.error();
        return outcome;
    }
    done.store(table.rows, std::memory_order_relaxed);
    outcome.ok = part.keep(outcome.error);
    return outcome;
}

} // namespace

void appendCsvField(std::string &out, std::string_view gbk)
{
    const bool quote = gbk.find_first_of(std::string_view(",\"\r\n", 4)) != std::string_view::npos;
    if (!quote) {
        appendUtf8(out, gbk);
        return;
    }
    out += '"';
    std::size_t from = 0;
    for (std::size_t at = gbk.find('"'); at != std::string_view::npos; at = gbk.find('"', at + 1)) {
        appendUtf8(out, gbk.substr(from, at + 1 - from));
        out += '"';
        from = at + 1;
    }
    appendUtf8(out, gbk.substr(from));
    out += '"';
}

ExportOutcome exportTable(const ExportTable &table, ExportFormat format, const std::string &path,
                          const RoundTripControl &stop, std::atomic<std::uint64_t> &done)
{
    return format == ExportFormat::Csv ? writeCsv(table, path, stop, done)
                                       : writeXlsx(table, path, stop, done);
}

} // namespace morvane
