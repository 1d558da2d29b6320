// Text operations on arbitrary bytes: never a crash, and the results keep
// the properties their callers rely on.
#include "text/Text.h"
#include "FuzzInput.h"

using namespace morvane;

namespace {

// Compares the byte as unsigned, since a signed char would make 0x81 negative and fail every range
// check above 0x7F.
bool in(char c, int low, int high)
{
    const int u = static_cast<unsigned char>(c);
    return u >= low && u <= high;
}

// GB18030's characters: a lead byte 0x81..0xFE with a second byte
// 0x40..0xFE (not 0x7F), or with a digit, a lead byte and a digit.
std::size_t characterLength(const Text &text, std::size_t p)
{
    // A lead byte needs at least one byte after it, and the four-byte form needs three; a lead
    // byte at the very end counts as a single byte.
    if (p + 1 < text.size() && in(text[p], 0x81, 0xFE)) {
        if (in(text[p + 1], 0x40, 0xFE) && text[p + 1] != 0x7F) return 2;
        if (p + 3 < text.size() && in(text[p + 1], 0x30, 0x39) && in(text[p + 2], 0x81, 0xFE) &&
            in(text[p + 3], 0x30, 0x39))
            return 4;
    }
    // ASCII bytes, lone lead bytes and lead bytes followed by anything else are one byte long.
    return 1;
}

// Whether `at` is where a character begins when `text` is walked from `from`.
bool characterBeginsAt(const Text &text, std::size_t from, std::size_t at)
{
    // Steps whole characters from `from`; if a step jumps over `at`, p ends past it and the answer
    // is false, e.g. "\x81\x40a" from 0 gives false for at 1.
    std::size_t p = from;
    while (p < at)
        p += characterLength(text, p);
    return p == at;
}

bool sameIgnoringAsciiCase(const Text &a, const Text &b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A..Z fold, so bytes of GBK characters are compared exactly.
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input input(data, size);
    const Text text = input.text();
    const Text sub = input.text();
    const Text replacement = input.text();
    const int n = input.number();
    const int start = input.number();
    const bool caseInsensitive = input.flag();

    const int found = findText(text, sub, start, caseInsensitive);
    if (found != -1) {
        // The checks read found as a 1-based position and any start below 1 as the beginning.
        const std::size_t at = std::size_t(found - 1);
        const std::size_t from = start < 1 ? 0 : std::size_t(start - 1);
        FUZZ_CHECK(found >= 1 && at >= from && at + sub.size() <= text.size());
        // A hit that starts inside a multibyte character must not count as found.
        FUZZ_CHECK(characterBeginsAt(text, from, at));
        const Text matched = text.substr(at, sub.size());
        FUZZ_CHECK(caseInsensitive ? sameIgnoringAsciiCase(matched, sub) : matched == sub);
    }

    FUZZ_CHECK(replaceText(text, sub, sub) == text);
    FUZZ_CHECK(replaceText(text, sub, sub, n) == text);
    const Text removed = replaceText(text, sub, "", n);
    FUZZ_CHECK(removed.size() <= text.size());
    (void)replaceText(text, sub, replacement, n);

    // Splitting then rejoining with sub gives the text back, possibly short by one trailing sub;
    // empty text gives no pieces.
    const std::vector<Text> pieces = splitText(text, sub);
    Text joined;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        joined += (i ? sub : Text()) + pieces[i];
    FUZZ_CHECK(text.empty() ? pieces.empty() : (joined == text || joined + sub == text));

    // n at or below zero gives nothing; a larger n than the text takes it all.
    FUZZ_CHECK(leftText(text, n) == text.substr(0, n <= 0 ? 0 : std::size_t(n)));
    FUZZ_CHECK(rightText(text, n).size() == (n <= 0 ? 0 : std::min(text.size(), std::size_t(n))));
    const Text middle = midText(text, start, n);
    FUZZ_CHECK(middle.empty() || text.find(middle) != Text::npos);

    const Text before = textBefore(text, sub);
    FUZZ_CHECK(text.compare(0, before.size(), before) == 0);

    const Text trimmed = trimMarker(text, sub);
    // trimMarker removes at most two bytes and leaves a piece of the text.
    FUZZ_CHECK(trimmed.size() + 2 >= text.size() && trimmed.size() <= text.size());
    FUZZ_CHECK(text.find(trimmed) != Text::npos);

    const Text between = textBetween(text, sub, replacement, caseInsensitive);
    FUZZ_CHECK(between.empty() || text.find(between) != Text::npos);

    // The number conversions are only required not to crash.
    const double number = toNumber(text);
    (void)toText(number);
    (void)toText(truncateToInt(number));
    return 0;
}
