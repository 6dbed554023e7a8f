/*
 * Tests the mark store's filtered list. SetTransitionThreshold builds a list of the marks whose
 * energy is strictly above the threshold, and GetNumOfMarks and GetMark read through that list.
 * Energies, the last mark and distances still address every stored mark. Only a new
 * SetTransitionThreshold call rebuilds the list, so later AddMark or Reset calls leave it as it
 * was, and entries whose mark is gone return -1. The behaviour is checked on the concrete class
 * and through its base interface.
 */
#include "OnsetTracking/OnsetMarks.h"
#include "OnsetTracking/OnsetErrors.h"

#include <gtest/gtest.h>

using namespace kxoOnsetTracking;

TEST(OnsetMarks, ThresholdFiltersMarksStrictlyAbove)
{
    COnsetMarks sMarks;
    sMarks.AddMark(100, 0.2F);
    sMarks.AddMark(200, 0.6F);
    sMarks.AddMark(300, 0.4F);
    EXPECT_EQ(sMarks.GetNumOfMarks(), 3);

    // Neither 0.2 nor 0.4 is strictly above 0.4, so only the mark at 200 (energy 0.6) stays in the
    // list.
    EXPECT_EQ(sMarks.SetTransitionThreshold(0.4F), kNoError);
    EXPECT_EQ(sMarks.GetNumOfMarks(), 1);
    EXPECT_EQ(sMarks.GetMark(0), 200);
    // An index past the list end gives -1, and so does a negative index.
    EXPECT_EQ(sMarks.GetMark(1), -1);
    EXPECT_EQ(sMarks.GetMark(-1), -1);
    // Energies, the last mark and the searches still address all marks.
    EXPECT_EQ(sMarks.GetTransitionEnergy(2), 0.4F);
    EXPECT_EQ(sMarks.GetLastMark(), 300);
    // 100 is the spacing of the stored marks, not of the one-entry list.
    EXPECT_EQ(sMarks.GetDist(1), 100);

    // A lower threshold rebuilds the list, and all three marks come back in order.
    EXPECT_EQ(sMarks.SetTransitionThreshold(0.1F), kNoError);
    EXPECT_EQ(sMarks.GetNumOfMarks(), 3);
    EXPECT_EQ(sMarks.GetMark(2), 300);

    // No energy is strictly above 1, so the list is empty.
    EXPECT_EQ(sMarks.SetTransitionThreshold(1.F), kNoError);
    EXPECT_EQ(sMarks.GetNumOfMarks(), 0);
    EXPECT_EQ(sMarks.GetMark(0), -1);
}

TEST(OnsetMarks, ListIsNotUpdatedByLaterAdditions)
{
    COnsetMarks sMarks;
    sMarks.AddMark(100, 0.9F);
    sMarks.SetTransitionThreshold(0.5F);
    // This mark is above 0.5 but is not counted, because the list was built before it was added.
    sMarks.AddMark(200, 0.9F);
    EXPECT_EQ(sMarks.GetNumOfMarks(), 1);
    EXPECT_EQ(sMarks.GetMark(0), 100);
    EXPECT_EQ(sMarks.GetMark(1), -1);
}

TEST(OnsetMarks, ListEntriesOfMarksRemovedSinceAreOutOfRange)
{
    COnsetMarks sMarks;
    sMarks.AddMark(100, 0.9F);
    sMarks.AddMark(200, 0.9F);
    sMarks.SetTransitionThreshold(0.5F);
    sMarks.Reset();
    EXPECT_EQ(sMarks.GetNumOfMarks(), 2); // the list stays as it was made
    EXPECT_EQ(sMarks.GetMark(0), -1);     // but the marks are gone
}

TEST(OnsetMarks, WorksThroughTheInterface)
{
    COnsetMarks sMarks;
    // The same calls made through the CBeatMarksIf base reference must give the same filtered
    // result.
    CBeatMarksIf& rIf = sMarks;
    rIf.AddMark(1, 0.1F);
    rIf.AddMark(2, 0.9F);
    rIf.SetTransitionThreshold(0.5F);
    EXPECT_EQ(rIf.GetNumOfMarks(), 1);
    EXPECT_EQ(rIf.GetMark(0), 2);
}
