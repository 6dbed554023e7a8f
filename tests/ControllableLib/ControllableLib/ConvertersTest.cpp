// Converters, modifiers, normalizers and dynamic values (host automation: ControllableHost).
#include "ParameterTestSupport.h"

namespace ctrltest
{
namespace
{
using kxoControllableAudio::DefaultTimeConverter;
using kxoControllableAudio::GainDbValueConverter;

// -320 dB is 20 * log10 of the 1e-16 floor held as a float constant.
constexpr double dbFloorTolerance = 1e-5;

class Converters : public ParameterTest
{
};

// Seconds are shown as minutes padded to three characters, a colon, two-digit seconds and
// milliseconds: 75.25 becomes "  1:15.250".
TEST_F(Converters, SecondsToTimeText)
{
    SecondsToTimeStringConverter converter;
    for (auto [seconds, text] : {std::pair{75.25, "  1:15.250"}, {0.0, "  0:00.000"}, {600.5, " 10:00.500"}})
    {
        juce::String out;
        EXPECT_EQ(0, converter.convert(seconds, &out));
        EXPECT_EQ(juce::String(text), out) << seconds;
    }
    // Parsing accepts bare seconds and surrounding spaces, and reduces longer fractions to
    // milliseconds, so 1.12345 becomes 1.123.
    for (auto [text, seconds] : {std::pair{"1:15.5", 75.5},
                                 {"15", 15.0},
                                 {"0:01.12345", 1.123},
                                 {" 2:03.4 ", 123.4},
                                 {"7.25", 7.25}})
    {
        double out = -1;
        EXPECT_EQ(0, converter.convert(juce::String(text), &out));
        EXPECT_NEAR(seconds, out, 1e-12) << text;
    }
    bool asBool = false; // the other conversions stay those of the default converter
    converter.convert(juce::String("yes"), &asBool);
    EXPECT_TRUE(asBool);
}

TEST_F(Converters, DecibelText)
{
    GainDbValueConverter converter;
    // Magnitudes under 10 dB get one decimal and larger ones none, and positive values get a plus
    // sign while zero does not; 9.96 still shows a decimal although it rounds to 10.0, whereas
    // exactly 10 shows "+10dB".
    for (auto [db, text] : {std::pair{6.0, "+6.0dB"},
                            {12.0, "+12dB"},
                            {-80.0, "-80dB"},
                            {0.0, "0.0dB"},
                            {9.96, "+10.0dB"},
                            {10.0, "+10dB"},
                            {-9.96, "-10.0dB"},
                            {-3.25, "-3.2dB"}})
    {
        juce::String out;
        EXPECT_EQ(0, converter.convert(db, &out));
        EXPECT_EQ(juce::String(text), out) << db;
    }
    // Text parses with or without the unit and with a space before "dB".
    for (auto [text, db] : {std::pair{"+6.0dB", 6.0}, {"-80dB", -80.0}, {"3.5 dB", 3.5}, {"-12", -12.0}})
    {
        double out = 0;
        converter.convert(juce::String(text), &out);
        EXPECT_EQ(db, out) << text;
    }
}

TEST_F(Converters, DefaultTimeText)
{
    DefaultTimeConverter converter;
    // Two decimals here instead of three, and minutes are not folded into hours: 3600 seconds show
    // as 60 minutes.
    for (auto [seconds, text] : {std::pair{75.5, "  1:15.50"}, {5.25, "  0:05.25"}, {3600.0, " 60:00.00"}})
    {
        juce::String out;
        converter.convert(seconds, &out);
        EXPECT_EQ(juce::String(text), out) << seconds;
    }
}

TEST_F(Converters, LogarithmicModifierRoundTripsAndFloor)
{
    auto p = makeFloat("gainDb");
    // Storage holds 10^(dB/20), so 6 dB is stored as about 1.9953 and 0 dB as 1.0, while reads
    // turn it back into decibels.
    p->setModifier(new LogarithmicValueModifier(10.0, 20.0, 1.0));
    p->setConverter(new GainDbValueConverter());
    auto* value = dynamic_cast<FloatParameterValue*>(p->getValue());
    ASSERT_NE(nullptr, value);

    for (double db : {-60.0, -6.0, 0.0, 6.0, 12.0})
    {
        p->getValue()->setFloat(db);
        EXPECT_NEAR(std::pow(10.0, db / 20.0), *value->getRawValuePtr(), 1e-12) << db;
        EXPECT_NEAR(db, p->getValue()->getFloat(), 1e-9) << db;
    }
    *value->getRawValuePtr() = 0.0;
    EXPECT_NEAR(-320.0, p->getValue()->getFloat(), dbFloorTolerance);
    EXPECT_EQ(juce::String("-320dB"), p->getValue()->getString());
    p->getValue()->setString("+6.0dB");
    EXPECT_NEAR(1.9953, *value->getRawValuePtr(), 1e-4);

    LogarithmicValueModifier modifier(10.0, 20.0, 1.0);
    int out = 0;
    // For ints the same mapping gives 10^(40/20) = 100, and 100 maps back to 40.
    modifier.modifyOnSet(nullptr, 40, &out);
    EXPECT_EQ(100, out);
    modifier.modifyOnGet(nullptr, 100, &out);
    EXPECT_EQ(40, out);
    modifier.modifyOnGet(nullptr, 0, &out); // no floor for ints: saturates instead of overflowing
    EXPECT_EQ(std::numeric_limits<int>::min(), out);
}

class FixedRate : public SampleRateProvider
{
public:
    double getSampleRate() const override { return rate; }
    double rate = 48000.0;
};

TEST_F(Converters, SamplesToSecondsModifier)
{
    FixedRate rate;
    auto p = makeFloat("position");
    p->setModifier(new SamplesToSecondsModifier(&rate));
    p->getValue()->setFloat(2.0);
    // The raw value is seconds times the rate: 2.0 * 48000 = 96000.
    EXPECT_EQ(96000.0, *dynamic_cast<FloatParameterValue*>(p->getValue())->getRawValuePtr());
    EXPECT_EQ(2.0, p->getValue()->getFloat());
    // With a zero rate the read returns 0.0 and counts a precondition failure instead of dividing
    // by zero.
    rate.rate = 0.0;
    const int failuresBefore = getPreconditionFailureCount();
    EXPECT_EQ(0.0, p->getValue()->getFloat());
    EXPECT_GT(getPreconditionFailureCount(), failuresBefore);
}

TEST_F(Converters, IdentityModifierAppliesToLimitsAsTold)
{
    class NotForLimits : public ValueModifierImpl
    {
    public:
        bool isApplicableForMinAndMaxValue() override { return false; }
    };
    auto p = makeFloat("x");
    ValueModifierImpl identity;
    NotForLimits notForLimits;
    // The value and the default always accept the modifier; isApplicableForMinAndMaxValue only
    // decides for the minimum and maximum.
    for (auto* value : {p->getValue(), p->getDefaultValue()})
        EXPECT_TRUE(notForLimits.isApplicableFor(value));
    for (auto* value : {p->getMinValue(), p->getMaxValue()})
    {
        EXPECT_FALSE(notForLimits.isApplicableFor(value));
        EXPECT_TRUE(identity.isApplicableFor(value));
    }
    juce::String text;
    identity.modifyOnGet(nullptr, juce::String("same"), &text);
    EXPECT_EQ(juce::String("same"), text);
}

TEST_F(Converters, Normalizers)
{
    auto p = makeFloat("cutoff");
    p->getMinValue()->setFloat(20.0);
    p->getMaxValue()->setFloat(20000.0);

    LinearAutomationNormalizer linear(p.get(), 0.05f);
    // The bounds passed in are used, not the parameter's: (5020 - 20) / (20020 - 20) = 0.25.
    EXPECT_FLOAT_EQ(0.25f, linear.normalizeValue(5020.0, 20.0, 20020.0));
    // With 0.05 passed in, 0.47 and 0.53 both land on the middle, 0.5, while 0.6, 0 and 1 pass
    // through unchanged.
    for (auto [n, expected] : {std::pair{0.53f, 0.5}, {0.47f, 0.5}, {0.6f, 0.6}, {0.0f, 0.0}, {1.0f, 1.0}})
        EXPECT_NEAR(expected * 10.0, linear.denormalizeValue(n, 0.0, 10.0), 1e-6) << n;

    LogarithmicAutomationNormalizer logarithmic(p.get(), 0.0f);
    // On the logarithmic scale the geometric mean of 20 and 20000, about 632.46, sits at 0.5.
    EXPECT_NEAR(0.5f, logarithmic.normalizeValue(std::sqrt(20.0 * 20000.0), 20.0, 20000.0), 1e-6);
    EXPECT_NEAR(20000.0, logarithmic.denormalizeValue(1.0f, 20.0, 20000.0), 1e-6);

    SqrtAutomationNormalizer root(p.get());
    // sqrt(2.5 / 10) = 0.5, and 0.5 squared times 10 gives 2.5 back.
    EXPECT_FLOAT_EQ(0.5f, root.normalizeValue(2.5, 0.0, 10.0));
    EXPECT_DOUBLE_EQ(2.5, root.denormalizeValue(0.5f, 0.0, 10.0));

    auto stepped = makeFloat("stepped");
    for (double choice : {1.0, 2.0, 4.0})
        stepped->getChoices()->addFloat(choice);
    ChoiceAutomationNormalizer choices(stepped.get());
    // With choices 1, 2 and 4 at indices 0..2, both 2 and 3 normalize to 0.5, 4 to 1 and 1 to 0.
    for (auto [v, n] : {std::pair{3.0, 0.5f}, {4.0, 1.0f}, {1.0, 0.0f}, {2.000001, 0.5f}})
        EXPECT_FLOAT_EQ(n, choices.normalizeValue(v, 1.0, 4.0)) << v;
    // Denormalizing selects the choice nearest the scaled index: 0.9 gives 4 and 0.1 gives 1.
    for (auto [n, v] : {std::pair{0.5f, 2.0}, {0.9f, 4.0}, {0.1f, 1.0}})
        EXPECT_EQ(v, choices.denormalizeValue(n, 1.0, 4.0)) << n;

    BoolAutomationNormalizer flag(p.get());
    EXPECT_EQ(1.0f, flag.normalizeValue(1.0, 0.0, 1.0));
    // Denormalizing passes 0.25 through unchanged rather than snapping it to 0 or 1.
    EXPECT_EQ(0.25, flag.denormalizeValue(0.25f, 0.0, 1.0));
}

class HeldValue : public DynamicValueProvider<double>
{
public:
    // Returns 0 as the success code, as the converters do.
    int getValue(ParameterValue*, double* out) override
    {
        *out = held;
        return 0;
    }
    int setValue(ParameterValue*, double newValue) override
    {
        held = newValue;
        return 0;
    }
    double held = 0.25;
};

TEST_F(Converters, DynamicValuesLiveInTheirProvider)
{
    auto p = makeFloat("dynamic");
    HeldValue provider;
    ParameterValuePtr value = new DynamicFloatParameterValue(p.get(), ROLE_VALUE, &provider, false);
    EXPECT_FALSE(value->isUndefined());
    EXPECT_EQ(0.25, value->getFloat());
    value->setFloat(0.75);
    EXPECT_EQ(0.75, provider.held);

    // Without a provider the value is undefined.
    ParameterValuePtr empty = new DynamicIntParameterValue(p.get(), ROLE_VALUE, nullptr, false);
    EXPECT_TRUE(empty->isUndefined());
    ParameterValuePtr zero = new DynamicIntParameterValue(p.get(), ROLE_VALUE, new ZeroValueProvider(), true);
    EXPECT_EQ(0, zero->getInt());
    const int failuresBefore = getPreconditionFailureCount();
    // The zero provider rejects the write with one precondition failure and keeps reading 0.
    zero->setInt(5);
    EXPECT_EQ(0, zero->getInt());
    EXPECT_EQ(failuresBefore + 1, getPreconditionFailureCount());
}
} // namespace
} // namespace ctrltest
