/*
 * Binds JUCE components to parameters by name and owns every listener it creates.
 * connectChildComponents walks a component tree and builds dotted names. connect(component,
 * controllable, prefix) resolves a name such as "osc.wave[2]" to a parameter and entry index.
 * connect(component, parameter, entryIndex) picks a listener pair by component type, registers
 * both halves and records them in five parallel arrays that remember and disconnect keep
 * index-aligned. The destructor disconnects every entry, then deletes the keyboard-focus
 * workaround listeners that addPluginWorkarounds created for text editors.
 */
#include "ControllableToolbox/ControllableComponentConnector.h"

#include "ControllableLib/core/Precondition.h"
#include "ControllableToolbox/ButtonListeners.h"
#include "ControllableToolbox/ChoiceSupport.h"
#include "ControllableToolbox/CombinedTextEditorListener.h"
#include "ControllableToolbox/ComboBoxListeners.h"
#include "ControllableToolbox/KeyboardFocusWorkaroundListener.h"
#include "ControllableToolbox/LabelListeners.h"
#include "ControllableToolbox/SliderListeners.h"

#include <utility>

namespace kxoControllableToolbox
{
using namespace kxoControllableAPI;

namespace
{
using ListenerPair = std::pair<AbstractComponentListener*, ParameterToolboxListener*>;

/** Creates both halves of a binding and registers the component half. */
template <typename ComponentListener, typename ParameterListener, typename ComponentType>
ListenerPair makePair(ComponentType& component, Parameter* parameter, int entryIndex)
{
    // Only the component half is registered here. connect adds the parameter half to the parameter
    // once both halves exist.
    auto* componentListener = new ComponentListener(component, parameter, entryIndex);
    component.addListener(componentListener);
    return {componentListener, new ParameterListener(component, parameter, entryIndex)};
}

bool isDefined(ParameterValue* value)
{
    return value != nullptr && !value->isUndefined();
}

/** Splits "name[3]" into "name" and 3; a name without brackets keeps index -1.
    Returns false for an index that is not a non-negative number. */
bool splitEntryIndex(juce::String& name, int& entryIndex)
{
    entryIndex = -1;
    // The name is cut at the first '[' and the number is taken from the last bracket pair, so
    // "osc[1][2]" gives "osc" and 2. "osc[x]" returns false, and "osc[" leaves the name whole with
    // index -1.
    const int open = name.indexOfChar('[');
    const int lastOpen = name.lastIndexOfChar('[');
    const int close = lastOpen >= 0 ? name.indexOfChar(lastOpen, ']') : -1;
    if (open < 0 || close < 0)
        return true;
    const auto number = name.substring(lastOpen + 1, close).trim();
    name = name.substring(0, open);
    if (number.isEmpty() || !number.containsOnly("0123456789"))
        return false;
    entryIndex = number.getIntValue();
    return true;
}
} // namespace

// Disconnecting first removes every listener from its parameter and component before the
// workaround listeners go.
ControllableComponentConnector::~ControllableComponentConnector()
{
    disconnectAll();
    removeKeyboardFocusWorkarounds();
}

// The default claims no component, so every component takes the standard connection. An override
// returns true for a component it has bound itself. It is called with the parameter found by name,
// which may be null.
bool ControllableComponentConnector::customConnect(juce::Component*, Controllable*, const juce::String&,
                                                   Parameter*)
{
    return false;
}

void ControllableComponentConnector::connectChildComponents(juce::Component* component,
                                                            Controllable* controllable,
                                                            const juce::String& namePrefix)
{
    if (component == nullptr)
        return;
    // A copy: a customConnect hook may add or remove children on the way.
    const auto children = component->getChildren();
    for (auto* child : children)
    {
        // An unnamed child is skipped together with its whole subtree.
        if (child->getName().isEmpty())
            continue;
        // Children come first, with the child's name added to the prefix. For a panel "filter"
        // holding a slider "cutoff", the slider is looked up as "filter.cutoff" and then the panel
        // as "filter".
        connectChildComponents(child, controllable, namePrefix + child->getName() + ".");
        connect(child, controllable, namePrefix);
    }
}

void ControllableComponentConnector::connect(juce::Component* component, Controllable* controllable,
                                             const juce::String& namePrefix)
{
    if (component == nullptr || controllable == nullptr)
        return;
    juce::String name = namePrefix + component->getName();
    int entryIndex = -1;
    const bool validIndex = splitEntryIndex(name, entryIndex);
    // A malformed index trips the precondition, and if the check is compiled out the component is
    // still left unbound.
    KXO_PRECONDITION(validIndex);
    if (!validIndex)
        return;
    auto* parameter = controllable->getParameter(name);
    if (customConnect(component, controllable, namePrefix, parameter))
        return;
    // A name with no parameter leaves the component unbound and reports nothing.
    if (parameter != nullptr)
        connect(component, parameter, entryIndex);
}

bool ControllableComponentConnector::connect(juce::Component* component, Parameter* parameter, int entryIndex)
{
    if (component == nullptr || parameter == nullptr)
        return false;
    ListenerPair listeners{nullptr, nullptr};
    bool deleteParameterListener = true;

    // The order matters: ToggleButton is tested before Button because it is a Button. A component
    // of any other type, or a button whose parameter is neither bool nor has choices, gets no
    // listeners and returns false.
    if (auto* editor = dynamic_cast<juce::TextEditor*>(component))
    {
        auto* combined = new CombinedTextEditorListener(*editor, parameter, entryIndex);
        editor->addListener(combined);
        listeners = {combined, combined};
        // The single object is stored in both slots. Deleting it only once as the component
        // listener avoids a double delete in disconnect.
        deleteParameterListener = false; // deleted as the component listener
    }
    else if (auto* slider = dynamic_cast<juce::Slider*>(component))
    {
        if (getNumChoices(parameter) > 0)
            listeners = makePair<ParameteChoiceSliderListener, ChoiceSliderChangeListener>(*slider, parameter,
                                                                                           entryIndex);
        else
        {
            // A plain slider needs defined limits to map its range.
            KXO_PRECONDITION(isDefined(parameter->getMinValue()) && isDefined(parameter->getMaxValue()));
            listeners =
                makePair<ParameterSliderListener, SliderChangeListener>(*slider, parameter, entryIndex);
        }
    }
    else if (auto* toggle = dynamic_cast<juce::ToggleButton*>(component))
        listeners = makePair<ParameterToggleButtonListener, ToggleButtonChangeListener>(*toggle, parameter,
                                                                                        entryIndex);
    else if (auto* button = dynamic_cast<juce::Button*>(component))
    {
        if (parameter->getType() != nullptr && parameter->getType()->isBool())
            listeners =
                makePair<ParameterButtonListener, ButtonChangeListener>(*button, parameter, entryIndex);
        else if (getNumChoices(parameter) > 0)
            listeners = makePair<ParameterChoiceButtonListener, ChoiceButtonChangeListener>(
                *button, parameter, entryIndex);
    }
    else if (auto* comboBox = dynamic_cast<juce::ComboBox*>(component))
        listeners =
            makePair<ParameterComboBoxListener, ComboBoxChangeListener>(*comboBox, parameter, entryIndex);
    else if (auto* label = dynamic_cast<juce::Label*>(component))
        listeners = makePair<ParameterLabelListener, LabelChangeListener>(*label, parameter, entryIndex);

    auto [componentListener, parameterListener] = listeners;
    if (componentListener == nullptr)
        return false;
    // The parameter listener is registered only after a component listener exists, so a failed
    // match registers nothing.
    parameter->addChangeListener(parameterListener, false);
    remember(component, componentListener, parameter, parameterListener, deleteParameterListener);
    // Show the current state at once.
    parameter->informChangeListeners(false, false);
    return true;
}

void ControllableComponentConnector::remember(juce::Component* component,
                                              AbstractComponentListener* componentListener,
                                              Parameter* parameter,
                                              ParameterToolboxListener* parameterListener,
                                              bool deleteParameterListener)
{
    // The five arrays grow together, so one index names one binding in each of them.
    m_components.add(component);
    m_componentListeners.add(componentListener);
    m_parameters.add(parameter);
    m_parameterListeners.add(parameterListener);
    m_deleteParameterListener.add(deleteParameterListener);
}

void ControllableComponentConnector::disconnect(int index, bool componentAlive)
{
    if (!juce::isPositiveAndBelow(index, m_components.size()))
        return;
    auto* parameterListener = m_parameterListeners.getUnchecked(index);
    auto* componentListener = m_componentListeners.getUnchecked(index);
    // The parameter half is unregistered first, so no change reaches listeners that are about to
    // be deleted.
    m_parameters.getObjectPointerUnchecked(index)->removeChangeListener(parameterListener, false);
    // A component that is already gone cannot be unregistered from, so only the listener objects
    // are deleted.
    if (componentAlive)
        componentListener->removeFromComponent();
    delete componentListener;
    if (m_deleteParameterListener.getUnchecked(index))
        delete parameterListener;
    // Removes the same index from all five arrays to keep them aligned.
    m_components.remove(index);
    m_componentListeners.remove(index);
    m_parameters.remove(index);
    m_parameterListeners.remove(index);
    m_deleteParameterListener.remove(index);
}

void ControllableComponentConnector::disconnect(juce::Component* component)
{
    // Walks backwards, so removing an entry does not shift the indices still to be visited. A
    // component bound more than once loses every binding.
    for (int i = m_components.size(); --i >= 0;)
        if (m_components.getReference(i).getComponent() == component)
            disconnect(i);
}

void ControllableComponentConnector::disconnectAll()
{
    // Walks backwards, so each disconnect removes the current last entry.
    for (int i = m_components.size(); --i >= 0;)
        disconnect(i);
}

void ControllableComponentConnector::addPluginWorkarounds(juce::Component* component, bool enable)
{
    // Recurses into every descendant and adds one workaround listener for each text editor found.
    // It does nothing when enable is false.
    if (component == nullptr || !enable)
        return;
    for (auto* child : component->getChildren())
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*>(child))
        {
            auto* listener = new KeyboardFocusWorkaroundListener(*editor);
            m_workaroundEditors.add(editor);
            m_workaroundListeners.add(listener);
        }
        addPluginWorkarounds(child, enable);
    }
}

void ControllableComponentConnector::removeKeyboardFocusWorkarounds()
{
    // Deletes each listener before both lists are cleared, leaving them empty and the same length.
    for (int i = m_workaroundListeners.size(); --i >= 0;)
        delete m_workaroundListeners.getUnchecked(i); // unregisters from its editor
    m_workaroundListeners.clear();
    m_workaroundEditors.clear();
}
} // namespace kxoControllableToolbox
