// Corrupt state files: loading refuses them with a code and a reason and changes nothing; a save
// that cannot complete leaves the previous file as it was.
#include <gtest/gtest.h>

#include "ChainAnalysis.h"
#include "ControllableLib/ControllableLib.h"
#include "ControllableToolbox/ControllableToolbox.h"

using namespace kxoControllableAPI;
using namespace kxoControllableLib;
using namespace kxoControllableToolbox;

namespace
{
const auto* const gpTimers = ::testing::AddGlobalTestEnvironment(new reltest::ParameterTimers);

struct StateFixture
{
    juce::ReferenceCountedObjectPtr<BasicControllable> controllable{new BasicControllable()};
    ControllableStateSerializerPtr serializer;
    StateFixture()
    {
        auto* pGain = controllable->addParameter(ParameterType::FLOAT->createParameter("gain"), false);
        pGain->getMinValue()->setFloat(0.0);
        pGain->getMaxValue()->setFloat(2.0);
        pGain->getValue()->setFloat(0.5);
        controllable->addParameter(ParameterType::STRING->createParameter("audioFileName"), false)
            ->getValue()
            ->setString("song.wav");
        serializer = new ControllableStateSerializer(controllable.get());
    }
};
} // namespace

TEST(CorruptState, EveryKindOfDamageIsRefusedAndChangesNothing)
{
    reltest::TempFolder tmp;
    StateFixture fixture;
    const juce::File good = tmp.folder.getChildFile("state.xml");
    ASSERT_EQ(fixture.serializer->saveState(good), ControllableStateSerializer::kOk);
    const juce::String sSaved = good.loadFileAsString();
    const juce::String sBefore = fixture.serializer->getStateAsText();

    struct stCase
    {
        const char* pcWhat;
        juce::String sText;
    };
    const stCase asCases[] = {
        {"empty file", ""},
        {"cut in half", sSaved.substring(0, sSaved.length() / 2)},
        {"binary noise", juce::String::fromUTF8("\x01\x02\xff\xfe<\x00", 5)},
        {"wrong root", "<other/>"},
        {"unknown parameter", "<state><c prefix=\"\"><p name=\"nope\" value=\"1\"/></c></state>"},
        {"value not a number", "<state><c prefix=\"\"><p name=\"gain\" value=\"loud\"/></c></state>"},
        {"good value then bad value", "<state><c prefix=\"\"><p name=\"audioFileName\" "
                                      "value=\"other.wav\"/><p name=\"gain\" value=\"x\"/></c></state>"},
        {"document type", "<!DOCTYPE state [<!ENTITY a \"aaaa\">]><state/>"},
        {"not a number", "<state><c prefix=\"\"><p name=\"gain\" value=\"nan\"/></c></state>"},
        {"infinite", "<state><c prefix=\"\"><p name=\"gain\" value=\"inf\"/></c></state>"},
        {"minus infinite", "<state><c prefix=\"\"><p name=\"gain\" value=\"-inf\"/></c></state>"},
        {"too large for a double", "<state><c prefix=\"\"><p name=\"gain\" value=\"1e400\"/></c></state>"},
        {"above the maximum", "<state><c prefix=\"\"><p name=\"gain\" value=\"2.5\"/></c></state>"},
        {"below the minimum", "<state><c prefix=\"\"><p name=\"gain\" value=\"-1\"/></c></state>"},
        {"a second document after the first", sSaved + "<state/>"},
        {"text after the document", sSaved + "garbage"},
    };
    for (const stCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.pcWhat);
        const juce::File bad = tmp.folder.getChildFile("bad.xml");
        ASSERT_TRUE(bad.replaceWithText(sCase.sText));
        EXPECT_NE(fixture.serializer->loadState(bad), ControllableStateSerializer::kOk);
        EXPECT_TRUE(fixture.serializer->getLastError().isNotEmpty());
        EXPECT_EQ(fixture.serializer->getStateAsText(), sBefore);
    }
    EXPECT_NE(fixture.serializer->loadState(tmp.folder.getChildFile("missing.xml")),
              ControllableStateSerializer::kOk);
    EXPECT_EQ(fixture.serializer->getStateAsText(), sBefore);
}

TEST(CorruptState, AFailedSaveLeavesThePreviousFileWhole)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    reltest::TempFolder tmp;
    StateFixture fixture;
    const juce::File file = tmp.folder.getChildFile("state.xml");
    ASSERT_EQ(fixture.serializer->saveState(file), ControllableStateSerializer::kOk);
    const juce::String sSaved = file.loadFileAsString();
    ASSERT_EQ(::chmod(tmp.folder.getFullPathName().toRawUTF8(), 0555), 0);
    fixture.controllable->getParameter("gain")->getValue()->setFloat(1.5);
    EXPECT_EQ(fixture.serializer->saveState(file), ControllableStateSerializer::kErrorWriteFailed);
    EXPECT_EQ(file.loadFileAsString(), sSaved);
}

/** Hands the bytes of a data file to restoreState as text (loadState would refuse some of them
    earlier, on the file) and expects a refusal that changes nothing. */
static void expectTextRefusedAndNothingChanged(const char* pcDataFile)
{
    StateFixture fixture;
    const juce::File file = juce::File(RYV_RELIABILITY_DATA_DIR).getChildFile(pcDataFile);
    ASSERT_TRUE(file.existsAsFile());
    const juce::String sBefore = fixture.serializer->getStateAsText();
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    const juce::String sText =
        juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), static_cast<int>(bytes.getSize()));
    EXPECT_NE(fixture.serializer->restoreState(sText), ControllableStateSerializer::kOk);
    EXPECT_EQ(fixture.serializer->getStateAsText(), sBefore);
}

// Found by fuzz_state: this 909-byte damaged state (a second XML declaration and control
// characters inside the content) never returned from restoreState(text): JUCE's XmlDocument kept
// looping in readChildElements / skipNextWhiteSpace after it ran out of data. The serializer now
// refuses control characters and stray processing instructions before the parser sees the text.
TEST(CorruptState, StateFileThatHangsTheXmlParserIsRefused)
{
    expectTextRefusedAndNothingChanged("state-parser-hang.xml");
}

// Found by fuzz_state: text ending in the lead byte of a multi-byte UTF-8 sequence made a
// code-point walk over the state text read past its end (heap-buffer-overflow). The serializer now
// checks the bytes before anything walks the text.
TEST(CorruptState, TextEndingInABrokenUtf8SequenceIsRefused)
{
    expectTextRefusedAndNothingChanged("state-invalid-utf8.bin");
}

// Found by fuzz_state: an overlong UTF-8 form (E0 9A 91 for U+0691) passed JUCE's validity check;
// a JUCE string then sized a copy of it by the two-byte canonical form but copied three bytes
// (heap-buffer-overflow in substring). The serializer checks for well-formed UTF-8 itself.
TEST(CorruptState, OverlongUtf8IsRefused)
{
    expectTextRefusedAndNothingChanged("state-overlong-utf8.xml");
}

TEST(CorruptState, NonAsciiNamesInEveryUtf8LengthStillLoad)
{
    StateFixture fixture;
    const juce::String sName =
        juce::CharPointer_UTF8("B\xc3\xa4r \xe2\x99\xab \xe6\x97\xa5 \xf0\x9d\x84\x9e.wav");
    fixture.controllable->getParameter("audioFileName")->getValue()->setString(sName);
    const juce::String sSaved = fixture.serializer->getStateAsText();
    fixture.controllable->getParameter("audioFileName")->getValue()->setString("other.wav");
    ASSERT_EQ(fixture.serializer->restoreState(sSaved), ControllableStateSerializer::kOk)
        << fixture.serializer->getLastError();
    EXPECT_EQ(fixture.controllable->getParameter("audioFileName")->getValue()->getString(), sName);
}
