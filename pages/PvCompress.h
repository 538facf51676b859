#pragma once

#include <cstdint>

#include "platform/classlib/Stream.h"

// Codes the bytes of one page image into an adaptive prefix code, or
// decodes them back, one byte at a time, on a stream. The code is a binary
// tree over the 256 byte values (and one spare leaf) that is semi-splayed
// after every byte, so frequent bytes get short codes. Code bits fill each
// coded byte from bit 0 up; there is no framing: the caller stores the
// number of bytes and decodes exactly that many. One coder serves one page.
class TPvCompress {
public:
    // The stream stays the caller's. Nothing is read or written here.
    TPvCompress(TStream& stream, bool encoding);
    // An encoder writes its last, partly filled coded byte unless Flush did.
    ~TPvCompress();
    TPvCompress(const TPvCompress&) = delete;
    TPvCompress& operator=(const TPvCompress&) = delete;

    void EncodeByte(uint8_t value);
    // EReadError when the stream cannot supply the next coded byte; damaged
    // coded bits otherwise give wrong bytes, never a different count.
    void DecodeByte(uint8_t& value);

    // Writes the partly filled last coded byte now, so that a failing write
    // reaches the caller instead of a destructor; the destructor then writes
    // nothing more.
    void Flush();

private:
    static constexpr int InnerNodes = 256;
    static constexpr int Nodes = 513;
    static constexpr int FirstLeaf = 256;

    void ResetTree();
    void SemiSplay(uint16_t value);
    uint8_t FetchByte();
    void EmitBit(bool one);
    void EmitCode(uint64_t code, int length);
    uint16_t* Children(bool right);
    void SwapWithUncle(uint16_t a, bool aIsRight, uint16_t c, bool cIsRight, uint16_t d);

    uint8_t BitIndex;
    bool Encoding;
    uint16_t PendingInput = 0;
    uint16_t LeftChild[InnerNodes];
    uint16_t RightChild[InnerNodes];
    uint16_t PendingOutput = 0;
    TStream& CodedStream;
    uint8_t ParentNode[Nodes];
};
