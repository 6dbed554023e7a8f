/*
 * Exercises the beat-mark store CBeatMarks, created directly and through its factory interface:
 * the byte layout of its records, the closest-mark and next-distance searches, index checks on the
 * accessors, how the array grows, Reset, FlushMarks and bulk loading with PutBuffers. Fill adds
 * marks in order, Positions reads them back through GetMark and Capacity reports the size of the
 * array rather than the number of marks. Capacity and count are checked apart throughout, since
 * growth rules differ for an array made by GenerateInitialBuffers, by PutBuffers or by adding.
 */
#include "OnsetTracking/BeatMarks.h"
#include "OnsetTracking/OnsetErrors.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

using namespace kxoOnsetTracking;

namespace
{
// A store holding marks at the given positions (energy = position / 1000).
void Fill(CBeatMarks& sMarks, const std::vector<int>& aiPositions)
{
    // Energy follows the position, so 250 gets 0.25 and each mark can be told apart by its energy.
    for (int iPos : aiPositions)
        sMarks.AddMark(iPos, static_cast<float>(iPos) / 1000.F);
}

std::vector<int> Positions(const CBeatMarks& sMarks)
{
    std::vector<int> aiResult;
    for (int i = 0; i < sMarks.GetNumOfMarks(); ++i)
        aiResult.push_back(sMarks.GetMark(i));
    return aiResult;
}

int Capacity(CBeatMarks& sMarks)
{
    // The pointer is thrown away; GetMarkBuffer's return value is the capacity, not the count.
    stBeatInfoEntry* psBuffer = nullptr;
    return sMarks.GetMarkBuffer(psBuffer);
}
} // namespace

TEST(BeatMarks, RecordIsFourFourByteFieldsInOrder)
{
    // Four 4-byte fields make 16 bytes, with no padding between them.
    EXPECT_EQ(sizeof(stBeatInfoEntry), 16U);
    EXPECT_EQ(offsetof(stBeatInfoEntry, position), 0U);
    EXPECT_EQ(offsetof(stBeatInfoEntry, transitionEnergy), 4U);
    EXPECT_EQ(offsetof(stBeatInfoEntry, bpm), 8U);
    EXPECT_EQ(offsetof(stBeatInfoEntry, probability), 12U);
}

TEST(BeatMarks, FactoryMakesAnEmptyStore)
{
    // Preset to a non-null value so the test shows that CreateInstance writes the pointer.
    CBeatMarksIf* pCMarks = reinterpret_cast<CBeatMarksIf*>(1);
    ASSERT_EQ(CBeatMarksIf::CreateInstance(pCMarks), kNoError);
    ASSERT_NE(pCMarks, nullptr);
    EXPECT_EQ(pCMarks->GetNumOfMarks(), 0);
    // An empty store answers -1 for its last mark.
    EXPECT_EQ(pCMarks->GetLastMark(), -1);
    EXPECT_EQ(CBeatMarksIf::DestroyInstance(pCMarks), kNoError);
    // Destroying a null pointer is accepted.
    EXPECT_EQ(CBeatMarksIf::DestroyInstance(nullptr), kNoError);
}

struct ClosestCase
{
    int iStart;
    int iPosition;
    int iExpected;
};

TEST(BeatMarks, ClosestMarkSearch)
{
    CBeatMarks sMarks;
    Fill(sMarks, {100, 200, 300});
    // The search starts at the start index itself, so {1, 100} finds index 1; 150 lies halfway
    // between 100 and 200 and yields index 1.
    const ClosestCase asCases[] = {
        {0, 190, 1},   {0, 150, 1},                             // a tie goes to the later mark
        {0, 250, 2},   {0, 90, 0},   {1, 100, 1}, {0, 300, -1}, // at or beyond the last mark: none
        {0, 310, -1},  {2, 190, -1},                            // no mark after the start index
        {-1, 190, -1}, {5, 190, -1},
    };
    for (const ClosestCase& c : asCases)
        EXPECT_EQ(sMarks.GetClosestMarkIdx(c.iStart, c.iPosition), c.iExpected)
            << "start " << c.iStart << ", position " << c.iPosition;
}

struct NextDistCase
{
    int iIdx;
    int iMinDist;
    int iExpectedDist;
    int iExpectedIdx;
};

TEST(BeatMarks, NextDistanceSearch)
{
    CBeatMarks sMarks;
    Fill(sMarks, {100, 200, 300});
    // GetNextDist measures from the mark at the index it is given and moves that index: from 100
    // with minimum 150, 200 is only 100 away, so 300 at distance 200 is taken and the index
    // becomes 2.
    const NextDistCase asCases[] = {
        {0, 150, 200, 2}, {0, 250, -1, 0},                   // none far enough: the index stays
        {0, 0, 100, 1},   {0, 99, 100, 1}, {0, 100, 200, 2}, // strictly beyond the minimum
        {1, 50, 100, 2},  {2, 0, -1, 2},   {3, 0, -1, 3},    {7, 0, -1, 7}, {-1, 0, -1, -1},
    };
    for (const NextDistCase& c : asCases)
    {
        // A copy, because the call overwrites the index and the case must stay intact for the
        // messages.
        int iIdx = c.iIdx;
        EXPECT_EQ(sMarks.GetNextDist(iIdx, c.iMinDist), c.iExpectedDist)
            << "index " << c.iIdx << ", minimum " << c.iMinDist;
        EXPECT_EQ(iIdx, c.iExpectedIdx) << "index " << c.iIdx << ", minimum " << c.iMinDist;
    }
}

TEST(BeatMarks, DistanceToNextMark)
{
    CBeatMarks sMarks;
    Fill(sMarks, {100, 250, 300});
    // Distance from a mark to its successor: 250 - 100 = 150.
    EXPECT_EQ(sMarks.GetDist(0), 150);
    EXPECT_EQ(sMarks.GetDist(1), 50);
    EXPECT_EQ(sMarks.GetDist(2), -1); // the last mark has no successor
    EXPECT_EQ(sMarks.GetDist(-1), -1);
}

TEST(BeatMarks, AccessorsCheckTheirIndex)
{
    CBeatMarks sMarks;
    // Removing from an empty store is not an error.
    EXPECT_EQ(sMarks.RemoveLastMark(), kNoError);
    EXPECT_EQ(sMarks.GetNumOfMarks(), 0);
    // An index out of range gives -1 for a position and -1.F for an energy.
    EXPECT_EQ(sMarks.GetMark(0), -1);
    EXPECT_EQ(sMarks.GetTransitionEnergy(0), -1.F);

    sMarks.AddMark(10, 0.5F);
    sMarks.AddMark(20, 0.25F, 120.F, 0.75F);
    stBeatInfoEntry* psBuffer = nullptr;
    sMarks.GetMarkBuffer(psBuffer);
    // AddMark with two arguments leaves tempo and probability at 0.
    EXPECT_EQ(psBuffer[0].bpm, 0.F);
    EXPECT_EQ(psBuffer[0].probability, 0.F);
    EXPECT_EQ(psBuffer[1].bpm, 120.F);
    EXPECT_EQ(psBuffer[1].probability, 0.75F);

    EXPECT_EQ(sMarks.GetLastMark(), 20);
    EXPECT_EQ(sMarks.GetTransitionEnergy(1), 0.25F);
    EXPECT_EQ(sMarks.GetTransitionEnergy(2), -1.F);
    EXPECT_EQ(sMarks.GetTransitionEnergy(-1), -1.F);
    EXPECT_EQ(sMarks.SetTransitionEnergy(1, 0.9F), kNoError);
    EXPECT_EQ(sMarks.GetTransitionEnergy(1), 0.9F);
    // Setting a missing index is refused, while reading one only gives -1.
    EXPECT_EQ(sMarks.SetTransitionEnergy(2, 0.9F), kInvalidParam);
    EXPECT_EQ(sMarks.SetTransitionThreshold(0.8F), kNoError);
    EXPECT_EQ(sMarks.GetNumOfMarks(), 2); // the plain store does not filter

    EXPECT_EQ(sMarks.RemoveLastMark(), kNoError);
    EXPECT_EQ(sMarks.GetLastMark(), 10);
}

TEST(BeatMarks, GrowsByExactlyOneRecordBeyondCapacity)
{
    CBeatMarks sMarks;
    // Only the first call makes the array; the second answers kNotReady and the capacity stays 2.
    ASSERT_EQ(sMarks.GenerateInitialBuffers(2), kNoError);
    EXPECT_EQ(sMarks.GenerateInitialBuffers(4), kNotReady);
    EXPECT_EQ(Capacity(sMarks), 2);
    Fill(sMarks, {100, 200});
    EXPECT_EQ(Capacity(sMarks), 2);
    // A third mark in a full array of 2 grows it to exactly 3.
    sMarks.AddMark(300, 0.3F);
    EXPECT_EQ(Capacity(sMarks), 3);

    // Inserting at the front of a full store grows it by one and shifts every mark.
    EXPECT_EQ(sMarks.InsertMark(0, 50, 0.05F, 60.F, 1.F), kNoError);
    EXPECT_EQ(Capacity(sMarks), 4);
    EXPECT_EQ(Positions(sMarks), (std::vector<int>{50, 100, 200, 300}));
    EXPECT_EQ(sMarks.InsertMark(2, 150, 0.15F, 60.F, 1.F), kNoError);
    // Index 5 equals the count, so the mark is appended.
    EXPECT_EQ(sMarks.InsertMark(5, 400, 0.4F, 60.F, 1.F), kNoError); // at the end
    EXPECT_EQ(Positions(sMarks), (std::vector<int>{50, 100, 150, 200, 300, 400}));
    // Index 7 is beyond the count of 6: refused, with the capacity left at 6.
    EXPECT_EQ(sMarks.InsertMark(7, 1, 0.F, 0.F, 0.F), kInvalidParam);
    EXPECT_EQ(Capacity(sMarks), 6);
}

TEST(BeatMarks, StoreWithoutArrayGrowsOnAdd)
{
    CBeatMarks sMarks;
    // Inserting at index 0 into a store without an array works, and each insert or add grows it by
    // one.
    sMarks.InsertMark(0, 5, 1.F, 0.F, 0.F);
    sMarks.AddMark(7, 1.F);
    EXPECT_EQ(Capacity(sMarks), 2);
    EXPECT_EQ(Positions(sMarks), (std::vector<int>{5, 7}));
}

TEST(BeatMarks, CapacityNotCountIsReported)
{
    CBeatMarks sMarks;
    ASSERT_EQ(sMarks.GenerateInitialBuffers(8192), kNoError);
    Fill(sMarks, {1, 2, 3});
    // 8192 records are made while only 3 hold marks.
    EXPECT_EQ(Capacity(sMarks), 8192);
    EXPECT_EQ(sMarks.GetNumOfMarks(), 3);
}

TEST(BeatMarks, ResetZeroesRecordsAndKeepsTheArray)
{
    CBeatMarks sMarks;
    ASSERT_EQ(sMarks.GenerateInitialBuffers(4), kNoError);
    Fill(sMarks, {1, 2, 3});
    stBeatInfoEntry* psBefore = nullptr;
    sMarks.GetMarkBuffer(psBefore);
    EXPECT_EQ(sMarks.Reset(), kNoError);
    stBeatInfoEntry* psAfter = nullptr;
    EXPECT_EQ(sMarks.GetMarkBuffer(psAfter), 4);
    // Reset keeps the same array at the same address, so callers holding the pointer see the
    // zeroed records.
    EXPECT_EQ(psAfter, psBefore);
    EXPECT_EQ(sMarks.GetNumOfMarks(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(psAfter[i].position, 0);
}

TEST(BeatMarks, FlushKeepsTheNewestMarks)
{
    CBeatMarks sMarks;
    Fill(sMarks, {1, 2, 3, 4, 5});
    // The newest 3 of 5 stay; keeping 3 of 3 changes nothing and keeping 0 empties the store.
    EXPECT_EQ(sMarks.FlushMarks(3), kNoError);
    EXPECT_EQ(Positions(sMarks), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(sMarks.FlushMarks(3), kNoError);
    EXPECT_EQ(Positions(sMarks), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(sMarks.FlushMarks(0), kNoError);
    EXPECT_EQ(sMarks.GetNumOfMarks(), 0);
}

TEST(BeatMarksDeathTest, FlushOfMoreMarksThanHeldStops)
{
    CBeatMarks sMarks;
    Fill(sMarks, {1, 2});
    // The regular expression escapes the brackets of the text printed when the check fails;
    // keeping 3 of 2 marks ends the process.
    EXPECT_DEATH(sMarks.FlushMarks(3), "!\\(iIdx2Keep > m_iCurrentWritePos\\)");
}

TEST(BeatMarks, PutBuffersSizeRules)
{
    // Five records; only the last carries a tempo of 1 and a probability of 2.
    const std::vector<stBeatInfoEntry> asFive = {{10, 0.1F, 0.F, 0.F},
                                                 {20, 0.2F, 0.F, 0.F},
                                                 {30, 0.3F, 0.F, 0.F},
                                                 {40, 0.4F, 0.F, 0.F},
                                                 {50, 0.5F, 1.F, 2.F}};

    {
        SCOPED_TRACE("fresh store: capacity and count become n");
        CBeatMarks sMarks;
        EXPECT_EQ(sMarks.PutBuffers(asFive.data(), 5), kNoError);
        EXPECT_EQ(Capacity(sMarks), 5);
        EXPECT_EQ(Positions(sMarks), (std::vector<int>{10, 20, 30, 40, 50}));
        EXPECT_EQ(sMarks.GetTransitionEnergy(4), 0.5F);
        // The array now exists: a smaller set keeps the capacity, a larger one grows it.
        EXPECT_EQ(sMarks.PutBuffers(asFive.data(), 2), kNoError);
        EXPECT_EQ(Capacity(sMarks), 5);
        EXPECT_EQ(sMarks.GetNumOfMarks(), 2);
    }
    {
        SCOPED_TRACE("allocated store smaller than n grows to n");
        CBeatMarks sMarks;
        ASSERT_EQ(sMarks.GenerateInitialBuffers(2), kNoError);
        EXPECT_EQ(sMarks.PutBuffers(asFive.data(), 5), kNoError);
        EXPECT_EQ(Capacity(sMarks), 5);
        EXPECT_EQ(sMarks.GetNumOfMarks(), 5);
    }
    {
        SCOPED_TRACE("allocated store larger than n keeps its capacity");
        CBeatMarks sMarks;
        ASSERT_EQ(sMarks.GenerateInitialBuffers(8192), kNoError);
        Fill(sMarks, {1, 2, 3, 4, 5, 6, 7});
        EXPECT_EQ(sMarks.PutBuffers(asFive.data(), 5), kNoError);
        EXPECT_EQ(Capacity(sMarks), 8192);
        EXPECT_EQ(Positions(sMarks), (std::vector<int>{10, 20, 30, 40, 50}));
    }
    {
        SCOPED_TRACE("a store grown by adding only takes exactly its capacity");
        CBeatMarks sMarks;
        Fill(sMarks, {1, 2});
        // After two adds the capacity is 2: 5 records are refused with the marks untouched, while
        // exactly 2 are taken.
        EXPECT_EQ(sMarks.PutBuffers(asFive.data(), 5), kInvalidParam);
        EXPECT_EQ(Positions(sMarks), (std::vector<int>{1, 2}));
        EXPECT_EQ(sMarks.PutBuffers(asFive.data(), 2), kNoError);
        EXPECT_EQ(Positions(sMarks), (std::vector<int>{10, 20}));
        EXPECT_EQ(Capacity(sMarks), 2);
    }
    {
        SCOPED_TRACE("the store's own array as the source (a stored result handed back)");
        CBeatMarks sMarks;
        Fill(sMarks, {1, 2, 3});
        stBeatInfoEntry* psOwn = nullptr;
        sMarks.GetMarkBuffer(psOwn);
        // Source and destination are the same array, and the marks must come out unchanged.
        EXPECT_EQ(sMarks.PutBuffers(psOwn, 3), kNoError);
        EXPECT_EQ(Positions(sMarks), (std::vector<int>{1, 2, 3}));
    }
    {
        SCOPED_TRACE("invalid arguments");
        CBeatMarks sMarks;
        // A null source or a negative count is refused and leaves the store empty.
        EXPECT_EQ(sMarks.PutBuffers(nullptr, 3), kInvalidParam);
        EXPECT_EQ(sMarks.PutBuffers(asFive.data(), -1), kInvalidParam);
        EXPECT_EQ(sMarks.GetNumOfMarks(), 0);
    }
}
