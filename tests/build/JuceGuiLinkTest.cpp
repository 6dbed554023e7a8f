// The graphics library brings the image codecs and the font engine of the system along:
// a program that links only ryvJUCEGui encodes and decodes PNG and JPEG and lays out text.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
juce::Image filledImage()
{
    juce::Image image(juce::Image::RGB, 8, 8, true);
    juce::Graphics(image).fillAll(juce::Colours::red);
    return image;
}

TEST(JuceGuiLink, ImageCodecsRoundTrip)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    for (juce::ImageFileFormat* format :
         {static_cast<juce::ImageFileFormat*>(&png), static_cast<juce::ImageFileFormat*>(&jpeg)})
    {
        juce::MemoryOutputStream encoded;
        ASSERT_TRUE(format->writeImageToStream(filledImage(), encoded)) << format->getFormatName();
        juce::MemoryInputStream input(encoded.getData(), encoded.getDataSize(), false);
        const auto decoded = format->decodeImage(input);
        ASSERT_TRUE(decoded.isValid()) << format->getFormatName();
        EXPECT_EQ(8, decoded.getWidth());
        EXPECT_GT(decoded.getPixelAt(4, 4).getRed(), 200) << format->getFormatName();
    }
}

TEST(JuceGuiLink, TextIsLaidOut)
{
    const juce::Font font(14.0f);
    EXPECT_GT(font.getStringWidthFloat("ryvBEAT"), 0.0f);
}
} // namespace
