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

// Which side a path takes is as good as random, so every step of the walks
// picks its side's table by a selection rather than a branch: a mispredicted
// branch costs more than the whole step.
inline uint16_t* TPvCompress::Children(bool right) { return right ? RightChild : LeftChild; }

// One semi-splay step: a, a child of c, changes places with b, the child of
// its grandparent d on the side away from c. a moves up under d, b moves down
// under c into a's place.
inline void TPvCompress::SwapWithUncle(uint16_t a, bool aIsRight, uint16_t c, bool cIsRight, uint16_t d) {
    uint16_t* const uncleSide = Children(!cIsRight);
    const uint16_t b = uncleSide[d];
    uncleSide[d] = a;
    Children(aIsRight)[c] = b;
    ParentNode[a] = static_cast<uint8_t>(d);
    ParentNode[b] = static_cast<uint8_t>(c);
}

// Every second node on the path from the leaf up moves up one level, which
// about halves the path; the walk ends at the root or at a child of it.
void TPvCompress::SemiSplay(uint16_t value) {
    uint16_t a = static_cast<uint16_t>(value + FirstLeaf);
    while (a != 0) {
        const uint16_t c = ParentNode[a];
        if (c == 0) break;
        const uint16_t d = ParentNode[c];
        SwapWithUncle(a, RightChild[c] == a, c, RightChild[d] == c, d);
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

// code holds the bits root first from bit 0 up, which is the order in which
// they fill the coded bytes, so it joins the pending bits in one step; each
// coded byte it completes is one write.
void TPvCompress::EmitCode(uint64_t code, int length) {
    uint64_t bits = PendingOutput | (code << BitIndex);
    int filled = BitIndex + length;
    while (filled >= 8) {
        const uint8_t full = static_cast<uint8_t>(bits);
        bits >>= 8;
        filled -= 8;
        // Kept current before each write, so that a failing write leaves a
        // coder that Flush can still complete.
        BitIndex = static_cast<uint8_t>(filled);
        PendingOutput = static_cast<uint16_t>(bits & 0xFF);
        CodedStream.WriteBuffer(&full, 1);
    }
    BitIndex = static_cast<uint8_t>(filled);
    PendingOutput = static_cast<uint16_t>(bits);
}

// The code is noted during the semi-splay's own walk from the leaf up: each
// step reads whether a node is a right child before the step reshapes that
// node's parent, so every node of the old path is seen once and the tree is
// walked once per byte instead of twice. Noting by shifting left puts the
// root's bit lowest. A code of up to 56 bits fits beside the 7 pending bits
// in one word; longer codes, which only long runs of rare bytes make, go bit
// by bit from the noted path.
void TPvCompress::EncodeByte(uint8_t value) {
    constexpr int WordBits = 56;
    uint64_t code = 0;
    int length = 0;
    bool path[InnerNodes];
    auto note = [&](bool right) {
        path[length++] = right;
        code = (code << 1) | static_cast<uint64_t>(right);
    };
    uint16_t a = static_cast<uint16_t>(value + FirstLeaf);
    while (true) {
        const uint16_t c = ParentNode[a];
        const bool aIsRight = RightChild[c] == a;
        note(aIsRight);
        if (c == 0) break;
        const uint16_t d = ParentNode[c];
        const bool cIsRight = RightChild[d] == c;
        note(cIsRight);
        SwapWithUncle(a, aIsRight, c, cIsRight, d);
        if (d == 0) break;
        a = d;
    }
    if (length <= WordBits) EmitCode(code, length);
    else
        while (length > 0) EmitBit(path[--length]);
}

// Coded bits that end early belong to a cut or damaged record: nothing
// after them can decode to the image, so the decode ends here.
uint8_t TPvCompress::FetchByte() {
    uint8_t byte = 0;
    CodedStream.ReadBuffer(&byte, 1);
    return byte;
}

void TPvCompress::DecodeByte(uint8_t& value) {
    // Worked on in locals: the stream call for a new coded byte could, as far
    // as the compiler knows, change the fields, which would otherwise be
    // stored and reloaded around every bit.
    uint8_t bitIndex = BitIndex;
    uint16_t input = PendingInput;
    uint16_t node = 0;
    do {
        if (bitIndex == 7) {
            input = FetchByte();
            bitIndex = 0;
        } else {
            ++bitIndex;
        }
        node = Children((input & BitMask[bitIndex]) != 0)[node];
    } while (node < FirstLeaf);
    BitIndex = bitIndex;
    PendingInput = input;
    const uint16_t v = static_cast<uint16_t>(node - FirstLeaf);
    SemiSplay(v);
    value = static_cast<uint8_t>(v);
}
