// PNGs written by hand: the deep blank one, its rows of zeros deflated bit by bit, and the chunks
// and CRCs that any of them is made of.
#include "deeppng.h"

#include <QtEndian>

namespace {

// Bits in the order deflate reads them: a number from its lowest bit up, a Huffman code from its
// highest bit down.
class BitWriter final
{
public:
    void number(quint32 value, int bits)
    {
        for (int i = 0; i < bits; ++i)
            bit((value >> i) & 1);
    }
    void code(quint32 value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    QByteArray finish()
    {
        if (filled > 0)
            bytes += char(pending);
        return bytes;
    }

private:
    void bit(quint32 value)
    {
        pending |= value << filled;
        if (++filled == 8) {
            bytes += char(pending);
            pending = 0;
            filled = 0;
        }
    }

    QByteArray bytes;
    quint32 pending = 0;
    int filled = 0;
};

// One deflate block of its own Huffman codes that inflates to count zero bytes: a literal zero,
// then copies of 258 bytes from one byte back, two bits each, then literal zeros for the rest.
QByteArray deflatedZeros(qint64 count)
{
    BitWriter out;
    out.number(1, 1);         // the last block
    out.number(2, 2);         // with Huffman codes of its own
    out.number(286 - 257, 5); // literal and length codes 0 to 285
    out.number(1 - 1, 5);     // one distance code
    out.number(18 - 4, 4);    // lengths of the code-length codes, up to the 18th in the order below

    // The code that spells the code lengths: 18 (a run of 11 to 138 zeros) in one bit, the
    // lengths 1 and 2 in two.
    const int codeLengthOrder[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    for (const int symbol : codeLengthOrder)
        out.number(symbol == 18 ? 1 : symbol == 1 || symbol == 2 ? 2 : 0, 3);
    const auto length = [&out](int bits) { out.code(bits == 1 ? 0b10 : 0b11, 2); };
    const auto zeros = [&out](int run) {
        out.code(0b0, 1);
        out.number(run - 11, 7);
    };
    // The literal 0 and the end of the block (256) in two bits, a copy of 258 bytes (285) in one;
    // the distance of one byte (0) in one. Canonically: 285 is 0, 0 is 10, 256 is 11; distance 0.
    length(2);
    zeros(138);
    zeros(117);
    length(2);
    zeros(28);
    length(1);
    length(1);

    out.code(0b10, 2);
    qint64 left = count - 1;
    for (; left >= 258; left -= 258)
        out.code(0b00, 2);
    for (; left > 0; --left)
        out.code(0b10, 2);
    out.code(0b11, 2);
    return out.finish();
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

} // namespace

quint32 crc32Of(QByteArrayView bytes)
{
    quint32 table[256];
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray deepBlankPng(QSize size)
{
    // Each row is its filter byte (0, none) and eight zero bytes a pixel: all of it zeros.
    const qint64 rawBytes = qint64(size.height()) * (1 + qint64(size.width()) * 8);
    QByteArray header = bigEndian(quint32(size.width())) + bigEndian(quint32(size.height()));
    header += QByteArray("\x10\x06\x00\x00\x00", 5); // 16 bits, RGBA, deflate, no interlace
    // A zlib stream: its header, the block, and the Adler-32 of zeros, whose first sum stays 1
    // while the second grows by one a byte.
    const QByteArray zlib = QByteArray("\x78\x01", 2) + deflatedZeros(rawBytes) +
                            bigEndian(quint32(rawBytes % 65521) << 16 | 1);
    return signature + pngChunk("IHDR", header) + pngChunk("IDAT", zlib) + pngChunk("IEND", {});
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32Of(type + data));
}

QByteArray withChunksAfterHeader(const QByteArray &png, const QByteArray &chunks)
{
    // The header chunk follows the signature: its length, type, 13 bytes of data and its CRC.
    constexpr qsizetype headerEnd = 8 + 4 + 4 + 13 + 4;
    return png.left(headerEnd) + chunks + png.mid(headerEnd);
}

QByteArray hugeClaimPng(const QByteArray &type)
{
    QByteArray header = bigEndian(540) + bigEndian(660);
    header += QByteArray("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no interlace
    constexpr quint32 oneGiB = 1u << 30;
    return signature + pngChunk("IHDR", header) + bigEndian(oneGiB) + type +
           QByteArray("Comment\0claimed!", 16);
}
