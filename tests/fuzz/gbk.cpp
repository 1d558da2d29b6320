// The program's text (GB18030) <-> UTF-16 and UTF-8 on arbitrary bytes:
// never a crash; bytes that decode without a replacement character encode
// back to themselves.
#include "text/Gbk.h"
#include "FuzzInput.h"

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const QString decoded = fromGbk(bytes);
    const Text encoded = toGbk(decoded);
    if (!decoded.contains(QChar(0xFFFD))) FUZZ_CHECK(encoded == bytes);

    const std::string utf8 = gbkToUtf8(bytes);
    FUZZ_CHECK(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())) == decoded);
    // Bytes read as UTF-8: every character keeps a code and comes back; a
    // bad byte becomes 0x80, which no character holds.
    const Text fromUtf8 = utf8ToGbk(bytes);
    FUZZ_CHECK(fromUtf8.size() <= 2 * size + 1);
    const QString asUtf8 = QString::fromUtf8(bytes.data(), qsizetype(size));
    if (!asUtf8.contains(QChar(0xFFFD)) && asUtf8.toUtf8().toStdString() == bytes) {
        FUZZ_CHECK(gbkToUtf8(fromUtf8) == bytes);
        FUZZ_CHECK(toGbk(asUtf8) == fromUtf8);
    }
    // What a gbk connection sends is GBK alone, as long as the input was.
    const Text gbk = withinGbk(bytes);
    FUZZ_CHECK(withinGbk(gbk) == gbk);
    return 0;
}
