/*
 * Binds juce::Slider to parameters in both directions, with and without choices. The
 * slider-to-parameter listeners hand the slider's value to host automation when the parameter has
 * an automation handle. Otherwise they set the value and move the slider to what was stored. The
 * parameter-to-slider listeners set range and position without notification, so the slider
 * listeners are not called back.
 */
#include "ControllableToolbox/SliderListeners.h"

#include "ControllableToolbox/ChoiceSupport.h"

namespace kxoControllableToolbox
{
using namespace kxoControllableAPI;

namespace
{
void setRangeIfDifferent(juce::Slider& slider, double minimum, double maximum, double interval)
{
    // juce::Slider needs a non-empty range.
    if (!(maximum > minimum))
        return;
    // An unchanged range is left alone, so repeated change callbacks do not call setRange and
    // repaint each time.
    if (slider.getMinimum() == minimum && slider.getMaximum() == maximum && slider.getInterval() == interval)
        return;
    slider.setRange(minimum, maximum, interval);
    slider.repaint();
}

void showIfDifferent(juce::Slider& slider, double value)
{
    if (slider.getValue() != value)
        slider.setValue(value, juce::dontSendNotification);
}
} // namespace

void ParameterSliderListener::sliderValueChanged(juce::Slider* slider)
{
    if (auto* automation = getTargetAutomation())
    {
        // With automation, the parameter is not written here.
        passToAutomation(*automation, slider->getValue());
        return;
    }
    componentValueChanged(slider->getValue());
    auto* value = getTargetValue();
    // If the setter changed the value, for example clamping 1.2 to a maximum of 1.0, the slider
    // jumps to 1.0.
    if (value != nullptr && !value->isUndefined())
        showIfDifferent(*slider, value->getFloat());
}

SliderChangeListener::SliderChangeListener(juce::Slider& slider, Parameter* parameter, int entryIndex)
    : ParameterToolboxListener(parameter, entryIndex), m_slider(&slider)
{
}

void SliderChangeListener::applyMinMaxValue(ParameterValue& minValue, ParameterValue& maxValue)
{
    if (m_slider == nullptr)
        return;
    const double minimum = minValue.getFloat();
    const double maximum = maxValue.getFloat();
    const bool isInt = getObservedParameter()->getType()->isInt();
    // Example: minimum 0 and maximum 10 give an interval of 0.01 for a float parameter and 1 for
    // an int parameter.
    setRangeIfDifferent(*m_slider, minimum, maximum, isInt ? 1.0 : (maximum - minimum) / 1000.0);
}

void SliderChangeListener::onValueChanged(ParameterValue& value)
{
    if (m_slider != nullptr)
        showIfDifferent(*m_slider, value.getFloat());
}

void ParameteChoiceSliderListener::sliderValueChanged(juce::Slider* slider)
{
    // A slider value of 2.6 selects index 3; indices outside 0 to choices minus one are ignored,
    // as is any index for a parameter without choices.
    const int choiceIndex = juce::roundToInt(slider->getValue());
    auto* parameter = getTargetParameter();
    if (choiceIndex < 0 || choiceIndex >= getNumChoices(parameter))
        return;
    if (auto* automation = getTargetAutomation())
    {
        passToAutomation(*automation, *parameter->getChoices()->getValue(choiceIndex));
        return;
    }
    auto* value = getTargetValue();
    applyChoice(parameter, value, choiceIndex);
    if (value != nullptr && value->getChoiceIndex() >= 0)
        showIfDifferent(*slider, value->getChoiceIndex());
}

ChoiceSliderChangeListener::ChoiceSliderChangeListener(juce::Slider& slider, Parameter* parameter,
                                                       int entryIndex)
    : ParameterToolboxListener(parameter, entryIndex), m_slider(&slider)
{
}

void ChoiceSliderChangeListener::applyChoices(ParameterValueList& choices)
{
    // One choice still gets a two-step range: juce::Slider refuses an empty one.
    if (m_slider != nullptr)
        setRangeIfDifferent(*m_slider, 0.0, juce::jmax(1, choices.getSize() - 1), 1.0);
}

void ChoiceSliderChangeListener::onValueChanged(ParameterValue& value)
{
    // A value that matches no choice has a negative index and leaves the slider where it is.
    if (m_slider != nullptr && value.getChoiceIndex() >= 0)
        showIfDifferent(*m_slider, value.getChoiceIndex());
}
} // namespace kxoControllableToolbox
