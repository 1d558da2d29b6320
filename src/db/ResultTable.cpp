#include "db/ResultTable.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace morvane {

namespace {
// Chunks start small, so a short answer touches a few pages only, and double
// up to a cap, so a big one needs few allocations and wastes at most one
// chunk's slack.
constexpr std::size_t kFirstChunk = std::size_t(16) << 10;
constexpr std::size_t kLargestChunk = std::size_t(4) << 20;
// A row is far below 2 GB (the server sends at most 1 GB), so the top bit of
// a cell's end offset is free to mark a NULL.
constexpr std::uint32_t kNullBit = 0x80000000u;
constexpr std::uint32_t kEndMask = ~kNullBit;

// Maps the pages of a new large chunk in one call: taking them one page
// fault at a time, as the rows are copied in, costs more than the copying.
// Where the kernel cannot, the pages simply fault in as before.
void prefault(char *chunk, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    if (size < (std::size_t(256) << 10)) return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (std::uintptr_t(chunk) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(chunk) + size) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)chunk;
    (void)size;
#endif
}
} // namespace

ResultTable::ResultTable(ResultTable &&other) noexcept
{
    *this = std::move(other);
}

ResultTable &ResultTable::operator=(ResultTable &&other) noexcept
{
    if (this == &other) return *this;
    assert(!m_appending.load() && !other.m_appending.load());
    m_columns.store(other.m_columns.exchange(0));
    m_fields = std::exchange(other.m_fields, {});
    m_utf8.store(other.m_utf8.exchange(false));
    m_types = std::move(other.m_types);
    other.m_types.clear();
    m_chunks = std::move(other.m_chunks);
    m_chunkSizes = std::move(other.m_chunkSizes);
    m_chunkUsed = std::exchange(other.m_chunkUsed, 0);
    m_pages = std::move(other.m_pages);
    m_rowCount.store(other.m_rowCount.exchange(0));
    m_payload = std::exchange(other.m_payload, 0);
    other.m_chunks.clear();
    other.m_chunkSizes.clear();
    return *this;
}

const char *&ResultTable::rowSlot(std::size_t row) const
{
    const std::size_t at = row + pageSize(0);
    const int page = int(std::bit_width(at)) - 1 - kFirstPageBits;
    return m_pages[std::size_t(page)][at - pageSize(page)];
}

void ResultTable::clear()
{
    // A small first chunk stays for the next fill of this table; the rest
    // goes back at once (a fill that ran out of memory clears too).
    assert(!m_appending.load());
    const std::size_t keep = !m_chunks.empty() && m_chunkSizes.front() <= kFirstChunk ? 1 : 0;
    m_chunks.resize(keep);
    m_chunkSizes.resize(keep);
    m_chunkUsed = 0;
    for (auto &page : m_pages)
        page.reset();
    m_rowCount.store(0);
    m_payload = 0;
    m_columns.store(0);
    m_fields.clear();
}

void ResultTable::setColumnCount(int columns)
{
    assert(rowCount() == 0);
    m_columns.store(std::max(columns, 0), std::memory_order_relaxed);
    m_types.clear();
}

void ResultTable::setColumnTypes(std::vector<ColumnType> types)
{
    assert(rowCount() == 0);
    m_types = std::move(types);
}

char *ResultTable::reserve(std::size_t bytes)
{
    // Offsets at the start of a row block must stay aligned.
    bytes = (bytes + 3) & ~std::size_t(3);
    if (m_chunks.empty() || m_chunkUsed + bytes > m_chunkSizes.back()) {
        const std::size_t next =
            m_chunks.empty() ? kFirstChunk : std::min(m_chunkSizes.back() * 2, kLargestChunk);
        const std::size_t size = std::max(next, bytes);
        // Not zero-filled: every byte handed out is written before it is read.
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size));
        prefault(m_chunks.back().get(), size);
        m_chunkSizes.push_back(size);
        m_chunkUsed = 0;
    }
    char *p = m_chunks.back().get() + m_chunkUsed;
    m_chunkUsed += bytes;
    return p;
}

void ResultTable::appendRow(const char *const *fields, const unsigned long *lengths)
{
#ifndef NDEBUG
    const bool alone = !m_appending.exchange(true, std::memory_order_acquire);
    assert(alone);
    struct Done {
        std::atomic<bool> &flag;
        ~Done() { flag.store(false, std::memory_order_release); }
    } done{m_appending};
#endif
    const int columns = columnCount();
    const std::size_t row = m_rowCount.load(std::memory_order_relaxed);
    const std::size_t at = row + pageSize(0);
    if (at == std::bit_floor(at)) {
        // The first row of a page: the page comes first, so nothing is
        // half-added when memory runs out.
        const int page = int(std::bit_width(at)) - 1 - kFirstPageBits;
        m_pages[std::size_t(page)] = std::make_unique_for_overwrite<const char *[]>(pageSize(page));
    }
    std::size_t dataBytes = 0;
    for (int i = 0; i < columns; ++i)
        dataBytes += fields[i] ? lengths[i] : 0;
    const std::size_t head = sizeof(std::uint32_t) * std::size_t(columns);
    char *block = reserve(head + dataBytes);
    auto *ends = reinterpret_cast<std::uint32_t *>(block);
    char *out = block + head;
    std::uint32_t end = 0;
    for (int i = 0; i < columns; ++i) {
        if (fields[i] && lengths[i]) {
            std::memcpy(out + end, fields[i], lengths[i]);
            end += std::uint32_t(lengths[i]);
        }
        ends[i] = fields[i] ? end : (end | kNullBit);
    }
    m_payload += dataBytes;
    rowSlot(row) = block;
    m_rowCount.store(row + 1, std::memory_order_release);
}

std::string_view ResultTable::cell(std::size_t row, int column) const
{
    if (row >= rowCount()) return {};
    const int columns = columnCount();
    if (column < 0 || column >= columns) return {};
    const char *block = rowSlot(row);
    const auto *ends = reinterpret_cast<const std::uint32_t *>(block);
    const std::uint32_t start = column == 0 ? 0 : (ends[column - 1] & kEndMask);
    const char *data = block + sizeof(std::uint32_t) * std::size_t(columns);
    return std::string_view(data + start, (ends[column] & kEndMask) - start);
}

bool ResultTable::isNull(std::size_t row, int column) const
{
    if (row >= rowCount() || column < 0 || column >= columnCount()) return false;
    const auto *ends = reinterpret_cast<const std::uint32_t *>(rowSlot(row));
    return (ends[column] & kNullBit) != 0;
}

std::size_t ResultTable::allocatedBytes() const
{
    std::size_t total = 0;
    for (int page = 0; page < kPages; ++page)
        if (m_pages[std::size_t(page)]) total += pageSize(page) * sizeof(const char *);
    for (std::size_t size : m_chunkSizes)
        total += size;
    return total;
}

} // namespace morvane
