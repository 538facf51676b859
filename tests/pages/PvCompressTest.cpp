/*
 * Checks that TPvCompress, an adaptive prefix coder working on a stream, writes exact coded bytes,
 * reads them back and consumes no more coded bytes than it needs. Encode and Decode each run a new
 * coder over a memory stream, so a call always begins with the untouched tree. ReferenceEncode
 * rebuilds that tree and its changes on its own and is compared with the coder on long inputs.
 * Encoder and decoder must change their trees alike after each byte, or whatever follows the first
 * difference decodes wrongly.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pages/PvCompress.h"
#include "pages/PvStream.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/MemoryStream.h"
#include "tests/support/Corpus.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& input) {
    TMemoryStream out;
    {
        // No finishing call is made, so the block matters: it ends the coder's life before out is
        // read, and by then the last, partly filled byte has to be in the stream.
        TPvCompress coder(out, true);
        for (uint8_t b : input) coder.EncodeByte(b);
    }
    return Bytes(out.Memory(), out.Memory() + out.Size());
}

// Decodes count bytes from coded; consumed tells how many coded bytes were read.
Bytes Decode(const Bytes& coded, size_t count, int32_t* consumed = nullptr) {
    TMemoryStream in;
    in.WriteBuffer(coded.data(), static_cast<int32_t>(coded.size()));
    in.SetPosition(0);
    Bytes result(count);
    {
        TPvCompress coder(in, false);
        for (uint8_t& b : result) coder.DecodeByte(b);
    }
    // A coder that had read ahead and kept the bytes would show a higher number here.
    if (consumed) *consumed = in.Position();
    return result;
}


// The coder's algorithm in its plainest form: note the path from the leaf up,
// emit it root first bit by bit, then semi-splay. The coder's own walks are
// merged and branch-free, so this keeps them to the same coded bytes.
Bytes ReferenceEncode(const Bytes& input) {
    // Nodes 0 to 255 are inner nodes with 0 as the root, 256 to 511 are the leaves of the byte
    // values, and 512 is the spare leaf. A parent is an inner node and fits a byte, while a child
    // can be a leaf and needs 16 bits. parent[0] stays unset; both walks stop before reading it.
    uint16_t left[256], right[256];
    uint8_t parent[513];
    for (int i = 1; i < 513; ++i) parent[i] = static_cast<uint8_t>((i - 1) / 2);
    for (int j = 0; j < 256; ++j) {
        left[j] = static_cast<uint16_t>(2 * j + 1);
        right[j] = static_cast<uint16_t>(2 * j + 2);
    }
    Bytes coded;
    int bitIndex = 0;
    uint8_t pending = 0;
    for (uint8_t value : input) {
        bool path[256];
        int length = 0;
        // A step is 1 when the node is a right child. For 0x61, node 353, the parents are 176, 87,
        // 43, 21, 10, 4, 1 and 0, which gives 01100010 from the root; filled in from the lowest
        // bit up, that is 0x46.
        for (int node = value + 256; node != 0; node = parent[node]) path[length++] = right[parent[node]] == node;
        while (length > 0) {
            if (path[--length]) pending = static_cast<uint8_t>(pending | (1 << bitIndex));
            if (++bitIndex == 8) {
                coded.push_back(pending);
                bitIndex = 0;
                pending = 0;
            }
        }
        // Each turn swaps a with b, the sibling of a's parent c, so that a rises one level, and
        // goes on from the grandparent d. This about halves the path: 0x61 repeated takes 8, 4, 2
        // and from then on 1 bit.
        for (int a = value + 256; a != 0;) {
            const int c = parent[a];
            if (c == 0) break;
            const int d = parent[c];
            int b = left[d];
            if (b == c) {
                b = right[d];
                right[d] = static_cast<uint16_t>(a);
            } else {
                left[d] = static_cast<uint16_t>(a);
            }
            if (a == left[c]) left[c] = static_cast<uint16_t>(b);
            else right[c] = static_cast<uint16_t>(b);
            parent[a] = static_cast<uint8_t>(d);
            parent[b] = static_cast<uint8_t>(c);
            a = d;
        }
    }
    if (bitIndex != 0) coded.push_back(pending);
    return coded;
}

}  // namespace

TEST(PvCompressTest, WorkedExamples) {
    struct Case {
        Bytes input, coded;
    };
    // Ten times 0x61 takes 8 + 4 + 2 + 7 = 21 bits, so the third byte, 0x1F, holds the last five 1
    // bits. 0xFF lies one level deeper than 0x00 and takes 9 bits, hence two bytes.
    const Case cases[] = {
        {{0x61, 0x62, 0x63}, {0x46, 0x3D, 0x01}},
        {Bytes(10, 0x61), {0x46, 0xC5, 0x1F}},
        {{0xFF, 0xFF, 0x00}, {0x00, 0x3C, 0x01}},
        {{0x00}, {0x80}},
        {{0xFF}, {0x00, 0x00}},
        {{0x61}, {0x46}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.input), c.coded);
        int32_t consumed = -1;
        EXPECT_EQ(Decode(c.coded, c.input.size(), &consumed), c.input);
        EXPECT_EQ(consumed, static_cast<int32_t>(c.coded.size()));
    }
    int32_t consumed = 0;
    // 0x61 takes 8 bits and 0x62 after it 5, so one and two coded bytes are enough.
    EXPECT_EQ(Decode({0x46, 0x3D, 0x01}, 1, &consumed), Bytes({0x61}));
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(Decode({0x46, 0x3D, 0x01}, 2, &consumed), Bytes({0x61, 0x62}));
    EXPECT_EQ(consumed, 2);
}

TEST(PvCompressTest, SpareLeafDecodesAsZeroAndMissingCodedBytesEndTheDecode) {
    // Eight 0 bits and then a 1 reach the spare leaf, which encoding never makes.
    int32_t consumed = 0;
    EXPECT_EQ(Decode({0x00, 0x01}, 1, &consumed), Bytes({0x00}));
    EXPECT_EQ(consumed, 2);
    // Coded bits that end early: the byte needing the missing coded byte
    // fails with the read error, and no further byte is asked for.
    EXPECT_THROW(Decode({}, 1), EReadError);
    EXPECT_THROW(Decode({0x46}, 2), EReadError);
    EXPECT_EQ(Decode({0x46}, 1), Bytes({0x61}));
}

TEST(PvCompressTest, RandomDataRoundTripsThroughAPageStream) {
    std::mt19937 random(20240601);
    for (size_t length : {1u, 2u, 255u, 4096u, 150000u}) {
        for (int skew : {0, 1}) {
            Bytes input(length);
            // With skew about six in seven bytes are 'a' and codes get short. Without it the data
            // hardly shrinks, and 150000 bytes outgrow the 100000 given to CreateInMemory.
            for (auto& b : input) b = static_cast<uint8_t>(skew ? (random() % 7 == 0 ? random() : 'a') : random());
            auto stream = TPvStream::CreateInMemory(100000);
            {
                TPvCompress coder(*stream, true);
                for (uint8_t b : input) coder.EncodeByte(b);
            }
            const int32_t codedEnd = stream->Position();
            // Puts other data behind the coded bytes, as in a file with several records; decoding
            // must stop at codedEnd and not run into it.
            stream->WriteBuffer("tail", 4);
            stream->SetPosition(0);
            Bytes output(length);
            {
                TPvCompress coder(*stream, false);
                for (auto& b : output) coder.DecodeByte(b);
            }
            EXPECT_EQ(output, input) << length << " skew " << skew;
            EXPECT_EQ(stream->Position(), codedEnd);
        }
    }
}

TEST(PvCompressTest, CorpusImagesRoundTrip) {
    const auto files = CorpusFiles("emf");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& file : files) {
        const auto data = ReadWholeFile(file);
        const Bytes input(data.begin(), data.end());
        const Bytes coded = Encode(input);
        int32_t consumed = 0;
        EXPECT_EQ(Decode(coded, input.size(), &consumed), input) << file;
        EXPECT_EQ(consumed, static_cast<int32_t>(coded.size())) << file;
        // Expected of these images only: a lone 0xFF, for one, grows to two bytes.
        EXPECT_LT(coded.size(), input.size()) << file;
    }
}

TEST(PvCompressTest, MatchesThePlainAlgorithmOnShortAndLongCodes) {
    std::mt19937 random(7);
    Bytes skewed(60000);
    for (auto& b : skewed) b = static_cast<uint8_t>(random() % 5 == 0 ? random() : random() % 3);
    // Every byte twice in rising order, then once more: the second round
    // meets a tree so deep that codes run past a hundred bits.
    Bytes deep;
    for (int round = 0; round < 2; ++round)
        for (int v = 0; v < 256; ++v)
            for (int k = round; k < 2; ++k) deep.push_back(static_cast<uint8_t>(v));
    std::vector<Bytes> inputs = {skewed, deep};
    // Without a corpus the two inputs made above are still compared, so nothing is skipped here.
    for (const auto& file : CorpusFiles("emf")) {
        const auto data = ReadWholeFile(file);
        inputs.emplace_back(data.begin(), data.end());
    }
    for (const Bytes& input : inputs) {
        const Bytes coded = Encode(input);
        EXPECT_EQ(coded, ReferenceEncode(input)) << input.size();
        int32_t consumed = 0;
        EXPECT_EQ(Decode(coded, input.size(), &consumed), input) << input.size();
        EXPECT_EQ(consumed, static_cast<int32_t>(coded.size()));
    }
}
