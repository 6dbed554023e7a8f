/*
 * Exercises a float ring buffer made through a static factory that rounds its capacity up to a
 * power of two. The fixture creates a 1000-item buffer before each test and destroys it
 * afterwards, checking that destruction nulls the caller's pointer. The tests set the read and
 * write positions directly, then check how block and single-item transfers wrap at the end, how
 * positions are masked into range, and when a peek can return the items in place.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "kxoVecLib/RingBuffer.h"

namespace
{
class RingBufferTest : public ::testing::Test
{
protected:
    // The requested 1000 becomes 1024, so all the position arithmetic in the tests below wraps at
    // 1024.
    void SetUp() override { ASSERT_EQ(CRingBuffer<float>::CreateInstance(m_pCRing, 1000), 0); }
    void TearDown() override
    {
        EXPECT_EQ(CRingBuffer<float>::DestroyInstance(m_pCRing), 0);
        EXPECT_EQ(m_pCRing, nullptr);
    }

    // Returns fStart, fStart + 1, and so on. For example, ramp(3, 1) is {1, 2, 3}, so each value
    // shows which slot it was written from.
    static std::vector<float> ramp(int iLength, float fStart)
    {
        std::vector<float> afResult(static_cast<size_t>(iLength));
        std::iota(afResult.begin(), afResult.end(), fStart);
        return afResult;
    }

    CRingBuffer<float>* m_pCRing = nullptr;
};

TEST_F(RingBufferTest, CapacityIsRoundedUpToAPowerOfTwo)
{
    EXPECT_EQ(m_pCRing->GetSize(), 1024u);
    CRingBuffer<float>* pCExact = nullptr;
    ASSERT_EQ(CRingBuffer<float>::CreateInstance(pCExact, 1024), 0);
    EXPECT_EQ(pCExact->GetSize(), 1024u);
    EXPECT_EQ(CRingBuffer<float>::DestroyInstance(pCExact), 0);
    CRingBuffer<float>* pCNull = nullptr;
    // Destroying a null instance does not return 0; the test pins the exact code it returns
    // instead.
    EXPECT_EQ(CRingBuffer<float>::DestroyInstance(pCNull), 5000003);
}

TEST_F(RingBufferTest, StartsZeroedAndAFullBufferReadsAsEmpty)
{
    for (int i = 0; i < 1024; i++)
        EXPECT_EQ(m_pCRing->GetPostInc(), 0.F);
    m_pCRing->SetReadPos(0);
    const std::vector<float> afData = ramp(1024, 1.F);
    // Writing exactly the capacity brings the write position round to 0, equal to the read
    // position, so the count reads 0: a full buffer looks the same as an empty one.
    m_pCRing->PutPostInc(afData.data(), 1024);
    EXPECT_EQ(m_pCRing->GetWritePos(), 0u);
    EXPECT_EQ(m_pCRing->GetSamplesInBuffer(), 0);
}

TEST_F(RingBufferTest, BlockTransfersWrapAroundTheEnd)
{
    // Starting at 1020 leaves four slots before the end, so the 10 items wrap and the write
    // position ends at (1020 + 10) mod 1024 = 6.
    m_pCRing->SetWritePos(1020);
    m_pCRing->SetReadPos(1020);
    const std::vector<float> afData = ramp(10, 1.F);
    m_pCRing->PutPostInc(afData.data(), 10);
    EXPECT_EQ(m_pCRing->GetWritePos(), 6u);
    EXPECT_EQ(m_pCRing->GetSamplesInBuffer(), 10);
    // GetOffW reads relative to the write position: -1 is the newest item (10) and -10 the oldest
    // (1).
    EXPECT_EQ(m_pCRing->GetOffW(-1), 10.F);
    EXPECT_EQ(m_pCRing->GetOffW(-10), 1.F);

    std::vector<float> afOut(10);
    m_pCRing->GetPostInc(afOut.data(), 10);
    EXPECT_EQ(afOut, afData);
    EXPECT_EQ(m_pCRing->GetReadPos(), 6u);
    EXPECT_EQ(m_pCRing->GetSamplesInBuffer(), 0);

    // the pieces landed at 1020..1023 and 0..5
    m_pCRing->SetReadPos(-4);
    // A negative read position is masked into range: -4 becomes 1024 - 4 = 1020.
    EXPECT_EQ(m_pCRing->GetReadPos(), 1020u);
    EXPECT_EQ(m_pCRing->GetPostInc(), 1.F);
    m_pCRing->SetReadPos(0);
    // Slot 0 holds the fifth item, 5, because items 1 to 4 went to 1020 to 1023.
    EXPECT_EQ(m_pCRing->GetPostInc(), 5.F);
}

TEST_F(RingBufferTest, PeekGivesTheItemsInPlaceOnlyWhenTheyLieInOnePiece)
{
    // Sixteen items from 1016: items 1 to 8 fill 1016 to 1023 and items 9 to 16 fill 0 to 7. Only
    // a peek of at most 8 items from 1016 lies in one piece.
    m_pCRing->SetWritePos(1016);
    m_pCRing->SetReadPos(1016);
    const std::vector<float> afData = ramp(16, 1.F);
    m_pCRing->PutPostInc(afData.data(), 16);

    const float* pfPeek = m_pCRing->PeekContiguous(8); // 1016 .. 1023
    ASSERT_NE(pfPeek, nullptr);
    EXPECT_EQ(std::vector<float>(pfPeek, pfPeek + 8), ramp(8, 1.F));
    EXPECT_EQ(m_pCRing->GetReadPos(), 1016u);        // nothing moved
    EXPECT_EQ(m_pCRing->PeekContiguous(9), nullptr); // would wrap
    // A peek of zero items also gives null, so a non-null result always covers at least one item.
    EXPECT_EQ(m_pCRing->PeekContiguous(0), nullptr);

    m_pCRing->SetReadPos(0);
    pfPeek = m_pCRing->PeekContiguous(8); // 0 .. 7
    ASSERT_NE(pfPeek, nullptr);
    EXPECT_EQ(std::vector<float>(pfPeek, pfPeek + 8), ramp(8, 9.F));
}

TEST_F(RingBufferTest, SingleItemsAndReadingBackwards)
{
    m_pCRing->PutPostInc(3.F);
    m_pCRing->PutPostInc(4.F);
    EXPECT_EQ(m_pCRing->GetOffW(-1), 4.F);
    EXPECT_EQ(m_pCRing->GetSamplesInBuffer(), 2);
    EXPECT_EQ(m_pCRing->GetPostInc(), 3.F);
    // GetPostDec reads at the read position and then steps back. After 3 is read the position is
    // 1, so this call returns 4 and moves to 0; the next call returns 3 and wraps to 1023.
    EXPECT_EQ(m_pCRing->GetPostDec(), 4.F);
    EXPECT_EQ(m_pCRing->GetReadPos(), 0u);
    EXPECT_EQ(m_pCRing->GetPostDec(), 3.F);
    EXPECT_EQ(m_pCRing->GetReadPos(), 1023u);
}

TEST_F(RingBufferTest, EmptyOrNegativeTransfersAndResetChangeWhatTheyShould)
{
    const std::vector<float> afData = ramp(8, 1.F);
    m_pCRing->PutPostInc(afData.data(), 8);
    std::vector<float> afOut(8, -1.F);
    // Zero and negative counts must leave both positions unchanged and write nothing to the
    // output.
    m_pCRing->PutPostInc(afData.data(), 0);
    m_pCRing->PutPostInc(afData.data(), -3);
    m_pCRing->GetPostInc(afOut.data(), 0);
    m_pCRing->GetPostInc(afOut.data(), -1);
    EXPECT_EQ(m_pCRing->GetWritePos(), 8u);
    EXPECT_EQ(m_pCRing->GetReadPos(), 0u);
    EXPECT_EQ(afOut, std::vector<float>(8, -1.F));

    m_pCRing->GetPostInc(afOut.data(), 3);
    // Reset sets both positions to 0 and also clears the stored items, as the eight zeros read
    // back afterwards show.
    m_pCRing->Reset();
    EXPECT_EQ(m_pCRing->GetWritePos(), 0u);
    EXPECT_EQ(m_pCRing->GetReadPos(), 0u);
    m_pCRing->GetPostInc(afOut.data(), 8);
    EXPECT_EQ(afOut, std::vector<float>(8, 0.F));
}
} // namespace
