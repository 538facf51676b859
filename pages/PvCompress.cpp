#include "pages/PvCompress.h"

namespace {

constexpr uint8_t BitMask[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

}  // namespace

TPvCompress::TPvCompress(TStream& stream, bool encoding)
    : BitIndex(encoding ? 0 : 7), Encoding(encoding), CodedStream(stream) {
    ResetTree();
}

TPvCompress::~TPvCompress() {
    // Reached without Flush only when an error is already on its way out;
    // this write cannot report anything, so a failure of it is dropped.
    try {
        Flush();
    } catch (...) {
    }
}

void TPvCompress::Flush() {
    if (!Encoding || BitIndex == 0) return;
    const uint8_t last = static_cast<uint8_t>(PendingOutput);
    BitIndex = 0;
    PendingOutput = 0;
    CodedStream.WriteBuffer(&last, 1);
}

// A complete binary tree in heap order: bytes 0..254 at depth 8, byte 255
// and the spare leaf 512 at depth 9.
void TPvCompress::ResetTree() {
    for (int i = 1; i < Nodes; ++i) ParentNode[i] = static_cast<uint8_t>((i - 1) / 2);
    for (int j = 0; j < InnerNodes; ++j) {
        LeftChild[j] = static_cast<uint16_t>(2 * j + 1);
        RightChild[j] = static_cast<uint16_t>(2 * j + 2);
    }
}

// Every second node on the path from the leaf up changes places with its
// grandparent's other child, which about halves the path.
void TPvCompress::SemiSplay(uint16_t value) {
    uint16_t a = static_cast<uint16_t>(value + FirstLeaf);
    while (a != 0) {
        const uint16_t c = ParentNode[a];
        if (c == 0) {
            a = 0;
            continue;
        }
        const uint16_t d = ParentNode[c];
        uint16_t b = LeftChild[d];
        if (b == c) {
            b = RightChild[d];
            RightChild[d] = a;
        } else {
            LeftChild[d] = a;
        }
        if (a == LeftChild[c]) LeftChild[c] = b;
        else RightChild[c] = b;
        ParentNode[a] = static_cast<uint8_t>(d);
        ParentNode[b] = static_cast<uint8_t>(c);
        a = d;
    }
}

void TPvCompress::EmitBit(bool one) {
    if (one) PendingOutput |= BitMask[BitIndex];
    if (BitIndex == 7) {
        const uint8_t full = static_cast<uint8_t>(PendingOutput);
        BitIndex = 0;
        PendingOutput = 0;
        CodedStream.WriteBuffer(&full, 1);
    } else {
        ++BitIndex;
    }
}

// The code is noted during the semi-splay's own walk from the leaf up: each
// step reads whether a node is a right child before the step reshapes that
// node's parent, so every node of the old path is seen once and the tree is
// walked once per byte instead of twice. Noting by shifting left puts the
// root's bit lowest, which is the order in which bits fill the coded bytes;
// a code of up to 56 bits joins the pending bits in one step, and longer
// codes, which only long runs of rare bytes make, go bit by bit.
void TPvCompress::EncodeByte(uint8_t value) {
    constexpr int FastBits = 56;
    uint64_t code = 0;
    int length = 0;
    bool path[InnerNodes];
    auto note = [&](bool right) {
        path[length++] = right;
        code = (code << 1) | static_cast<uint64_t>(right);
    };
    uint16_t a = static_cast<uint16_t>(value + FirstLeaf);
    while (a != 0) {
        const uint16_t c = ParentNode[a];
        const bool aIsRight = RightChild[c] == a;
        note(aIsRight);
        if (c == 0) break;
        const uint16_t d = ParentNode[c];
        uint16_t b = LeftChild[d];
        const bool cIsRight = b != c;
        note(cIsRight);
        if (!cIsRight) {
            b = RightChild[d];
            RightChild[d] = a;
        } else {
            LeftChild[d] = a;
        }
        if (aIsRight) RightChild[c] = b;
        else LeftChild[c] = b;
        ParentNode[a] = static_cast<uint8_t>(d);
        ParentNode[b] = static_cast<uint8_t>(c);
        a = d;
    }
    if (length <= FastBits) {
        uint64_t bits = PendingOutput | (code << BitIndex);
        int filled = BitIndex + length;
        while (filled >= 8) {
            const uint8_t full = static_cast<uint8_t>(bits);
            bits >>= 8;
            filled -= 8;
            BitIndex = static_cast<uint8_t>(filled);
            PendingOutput = static_cast<uint16_t>(bits & 0xFF);
            CodedStream.WriteBuffer(&full, 1);
        }
        BitIndex = static_cast<uint8_t>(filled);
        PendingOutput = static_cast<uint16_t>(bits & 0xFF);
    } else {
        while (length > 0) EmitBit(path[--length]);
    }
}

uint8_t TPvCompress::FetchByte() {
    uint8_t byte = 0;
    CodedStream.Read(&byte, 1);
    return byte;
}

void TPvCompress::DecodeByte(uint8_t& value) {
    uint16_t node = 0;
    do {
        if (BitIndex == 7) {
            PendingInput = FetchByte();
            BitIndex = 0;
        } else {
            ++BitIndex;
        }
        const uint16_t* const children[2] = {LeftChild, RightChild};
        node = children[(PendingInput >> BitIndex) & 1][node];
    } while (node < FirstLeaf);
    const uint16_t v = static_cast<uint16_t>(node - FirstLeaf);
    SemiSplay(v);
    value = static_cast<uint8_t>(v);
}
