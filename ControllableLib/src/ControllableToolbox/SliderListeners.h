#pragma once
#include "ControllableToolbox/ParameterComponentListener.h"
#include "ControllableToolbox/ParameterToolboxListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kxoControllableToolbox
{
/** Slider to parameter without choices: the slider's value is applied (or
    handed to the host automation), and the value read back is shown at once so
    that clamping and modifiers are visible. Drags are host gestures. */
class ParameterSliderListener : public juce::Slider::Listener, public ParameterComponentListener<double>
{
public:
    ParameterSliderListener(juce::Slider& slider, kxoControllableAPI::Parameter* parameter, int entryIndex);

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void removeFromComponent() override;

private:
    juce::Component::SafePointer<juce::Slider> m_slider;
};

/** Parameter to slider without choices: range from minimum and maximum
    (interval 1 for int parameters, a thousandth of the range otherwise). */
class SliderChangeListener : public ParameterToolboxListener
{
public:
    SliderChangeListener(juce::Slider& slider, kxoControllableAPI::Parameter* parameter, int entryIndex);

    void applyMinMaxValue(kxoControllableAPI::ParameterValue& minValue,
                          kxoControllableAPI::ParameterValue& maxValue) override;
    void onValueChanged(kxoControllableAPI::ParameterValue& value) override;

private:
    juce::Component::SafePointer<juce::Slider> m_slider;
};

/** Slider to parameter with choices: the slider value, rounded, is the index of
    the choice to apply. */
class ParameteChoiceSliderListener : public juce::Slider::Listener, public ParameterComponentListener<int>
{
public:
    ParameteChoiceSliderListener(juce::Slider& slider, kxoControllableAPI::Parameter* parameter,
                                 int entryIndex);

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void removeFromComponent() override;

private:
    juce::Component::SafePointer<juce::Slider> m_slider;
};

/** Parameter with choices to slider: one step per choice; the slider shows the
    index of the value's choice. */
class ChoiceSliderChangeListener : public ParameterToolboxListener
{
public:
    ChoiceSliderChangeListener(juce::Slider& slider, kxoControllableAPI::Parameter* parameter,
                               int entryIndex);

    void applyChoices(kxoControllableAPI::ParameterValueList& choices) override;
    void onValueChanged(kxoControllableAPI::ParameterValue& value) override;

private:
    juce::Component::SafePointer<juce::Slider> m_slider;
};
} // namespace kxoControllableToolbox
