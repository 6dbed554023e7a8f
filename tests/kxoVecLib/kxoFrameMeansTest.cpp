// Running means of overlapping frames against the table's mean of each frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kxoVecLib/kxoFrameMeans.h"
#include "kxoVecLib/kxoVecLib.h"

namespace
{
struct stLayout
{
    int iFrameLength;
    int iHop;
};

// Feeds a signal in blocks of varying sizes (ones that split lanes and hops too) through a buffer
// that drops the taken frames' hops, as a caller does; every frame must come out once, in order,
// with the mean kxofRealCalcMean gives for it bit for bit. Lengths that are no multiple of the hop
// or of 4 go through whole frames; the others through the running sums.
TEST(kxoFrameMeans, EveryFrameOnceWithTheMeanOfTheTableBitForBit)
{
    kxoVecLibDispatcher();
    const int aiBlockSizes[] = {1, 3, 512, 7, 256, 4096, 130, 2, 1024, 9999};
    for (const stLayout& sLayout : {stLayout{2048, 256}, stLayout{4096, 256}, stLayout{256, 256},
                                    stLayout{1000, 256}, stLayout{2048, 250}, stLayout{18, 6}})
    {
        SCOPED_TRACE(testing::Message() << sLayout.iFrameLength << " / " << sLayout.iHop);
        std::vector<float> afSignal(60000);
        for (size_t i = 0; i < afSignal.size(); i++)
            afSignal[i] =
                std::sin(0.013F * static_cast<float>(i)) * 0.4F + 1e-3F * static_cast<float>(i % 11);

        CkxoFrameMeans CMeans(sLayout.iFrameLength, sLayout.iHop);
        CMeans.Reset();
        std::vector<float> afMeans(afSignal.size());
        size_t iFirst = 0, iBuffered = 0, iNextFrame = 0;
        for (int iBlock = 0; iFirst + iBuffered < afSignal.size(); iBlock++)
        {
            iBuffered =
                std::min(afSignal.size() - iFirst,
                         iBuffered + static_cast<size_t>(aiBlockSizes[iBlock % std::size(aiBlockSizes)]));
            const int iTaken = CMeans.TakeCompleteFrames(afSignal.data() + iFirst,
                                                         static_cast<int>(iBuffered), afMeans.data());
            ASSERT_EQ(iTaken, iBuffered >= static_cast<size_t>(sLayout.iFrameLength)
                                  ? static_cast<int>((iBuffered - sLayout.iFrameLength) / sLayout.iHop + 1)
                                  : 0);
            for (int f = 0; f < iTaken; f++, iNextFrame++)
            {
                float fExpected = 0.F;
                kxofRealCalcMean(afSignal.data() + iNextFrame * sLayout.iHop, &fExpected,
                                 sLayout.iFrameLength);
                ASSERT_EQ(afMeans[static_cast<size_t>(f)], fExpected) << "frame " << iNextFrame;
            }
            iFirst += static_cast<size_t>(iTaken) * sLayout.iHop;
            iBuffered -= static_cast<size_t>(iTaken) * sLayout.iHop;
        }
        EXPECT_EQ(iNextFrame, (afSignal.size() - sLayout.iFrameLength) / sLayout.iHop + 1);

        // After a reset the same object starts a new signal.
        CMeans.Reset();
        float fMean = 0.F, fExpected = 0.F;
        ASSERT_EQ(CMeans.TakeCompleteFrames(afSignal.data() + 5, sLayout.iFrameLength, &fMean), 1);
        kxofRealCalcMean(afSignal.data() + 5, &fExpected, sLayout.iFrameLength);
        EXPECT_EQ(fMean, fExpected);
    }
}
} // namespace
