#pragma once
#include "ControllableToolbox/ParameterComponentListener.h"
#include "ControllableToolbox/ParameterToolboxListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kxoControllableToolbox
{
/** What both slider-to-parameter listeners share: the slider, and drags as
    host gestures when the parameter is automated. */
template <typename T>
class AbstractSliderListener : public juce::Slider::Listener, public ParameterComponentListener<T>
{
public:
    AbstractSliderListener(juce::Slider& slider, kxoControllableAPI::Parameter* parameter, int entryIndex)
        : ParameterComponentListener<T>(parameter, entryIndex), m_slider(&slider)
    {
    }

    void sliderDragStarted(juce::Slider*) override
    {
        if (auto* automation = this->getTargetAutomation())
            automation->beginParameterChangeGesture();
    }
    void sliderDragEnded(juce::Slider*) override
    {
        if (auto* automation = this->getTargetAutomation())
            automation->endParameterChangeGesture();
    }
    void removeFromComponent() override
    {
        if (m_slider != nullptr)
            m_slider->removeListener(this);
    }

protected:
    juce::Component::SafePointer<juce::Slider> m_slider;
};

/** Slider to parameter without choices: the slider's value is applied (or
    handed to the host automation), and the value read back is shown at once so
    that clamping and modifiers are visible. */
class ParameterSliderListener : public AbstractSliderListener<double>
{
public:
    using AbstractSliderListener::AbstractSliderListener;
    void sliderValueChanged(juce::Slider* slider) override;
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
class ParameteChoiceSliderListener : public AbstractSliderListener<int>
{
public:
    using AbstractSliderListener::AbstractSliderListener;
    void sliderValueChanged(juce::Slider* slider) override;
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
