#pragma once
#include "ControllableLib/ControllableAPI.h"
#include "ControllableToolbox/ParameterComponentListener.h"
#include "ControllableToolbox/ParameterToolboxListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kxoControllableToolbox
{
class KeyboardFocusWorkaroundListener;

/** Binds JUCE components to parameters through their component names, so that
    a panel shows and edits a controllable's parameters without code per
    control.

    A component named "gain" binds to the parameter "gain"; under
    connectChildComponents a child named "source" makes its own children bind to
    "source.<name>"; a name such as "level[2]" binds to entry 2 of the value
    list of "level". Supported: juce::TextEditor, juce::Slider,
    juce::ToggleButton, juce::Button (bool parameters, or parameters with
    choices), juce::ComboBox and juce::Label; other components stay unbound
    unless customConnect handles them.

    Message thread only. Disconnect (or destroy the connector) before the bound
    components go; a component destroyed first is skipped safely. */
class ControllableComponentConnector : public virtual juce::ReferenceCountedObject
{
public:
    ControllableComponentConnector() = default;
    ~ControllableComponentConnector() override;

    /** Lets a derived connector bind @p component itself. Return true when it did;
        then the standard binding is skipped. @p parameter may be null. */
    virtual bool customConnect(juce::Component* component, kxoControllableAPI::Controllable* controllable,
                               const juce::String& namePrefix, kxoControllableAPI::Parameter* parameter);

    /** Binds every named child of @p component (depth first, in child order). */
    void connectChildComponents(juce::Component* component, kxoControllableAPI::Controllable* controllable,
                                const juce::String& namePrefix = {});
    /** Binds @p component to the parameter named @p namePrefix + its name. */
    void connect(juce::Component* component, kxoControllableAPI::Controllable* controllable,
                 const juce::String& namePrefix = {});
    /** Binds @p component to @p parameter's value (@p entryIndex -1) or to an entry
        of its value list. Nothing happens for a null parameter or a component
        of an unsupported type. Returns true when a binding was made. */
    bool connect(juce::Component* component, kxoControllableAPI::Parameter* parameter, int entryIndex);

    /** Ends connection @p index. @p componentAlive false skips unregistering
        from the component (for a component being destroyed). */
    void disconnect(int index, bool componentAlive = true);
    /** Ends every connection of @p component. */
    void disconnect(juce::Component* component);
    void disconnectAll();
    int getNumConnections() const { return m_components.size(); }

    /** With @p enable set, gives every text editor below @p component a keyboard
        focus workaround for windows that never get the keyboard focus (plug-in
        editors). */
    void addPluginWorkarounds(juce::Component* component, bool enable);
    void removeKeyboardFocusWorkarounds();
    int getNumKeyboardFocusWorkarounds() const { return m_workaroundListeners.size(); }

private:
    void remember(juce::Component* component, AbstractComponentListener* componentListener,
                  kxoControllableAPI::Parameter* parameter, ParameterToolboxListener* parameterListener,
                  bool deleteParameterListener);

    // One entry per connection in each array.
    juce::Array<juce::Component::SafePointer<juce::Component>> m_components;
    juce::Array<AbstractComponentListener*> m_componentListeners;
    juce::ReferenceCountedArray<kxoControllableAPI::Parameter> m_parameters;
    juce::Array<ParameterToolboxListener*> m_parameterListeners;
    juce::Array<bool> m_deleteParameterListener;

    // One entry per text editor with a focus workaround.
    juce::Array<juce::Component::SafePointer<juce::TextEditor>> m_workaroundEditors;
    juce::Array<KeyboardFocusWorkaroundListener*> m_workaroundListeners;

    JUCE_DECLARE_NON_COPYABLE(ControllableComponentConnector)
};

using ControllableComponentConnectorPtr = juce::ReferenceCountedObjectPtr<ControllableComponentConnector>;
} // namespace kxoControllableToolbox
