#pragma once
#include "ControllableToolbox/ParameterComponentListener.h"
#include "ControllableToolbox/ParameterToolboxListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kxoControllableToolbox
{
/** Both halves of a text editor binding in one object.

    While the user types into the editor of a parameter with choices, the text
    is completed with the first choice (in list order) whose lower-case text
    begins with the typed text, and the completed part is selected; deleting
    characters does not complete again. Return applies the text with setString
    (when it differs from the value's text) and shows the value read back;
    Escape restores the value's text; losing the focus clears the selection and
    acts as Return. Message thread. */
class CombinedTextEditorListener : public juce::TextEditor::Listener,
                                   public ParameterComponentListener<juce::String>,
                                   public ParameterToolboxListener
{
public:
    CombinedTextEditorListener(juce::TextEditor& editor, kxoControllableAPI::Parameter* parameter,
                               int entryIndex);

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void removeFromComponent() override;

    void onValueChanged(kxoControllableAPI::ParameterValue& value) override;

private:
    void showText(juce::TextEditor& editor, const juce::String& text);
    void showCurrentValue(juce::TextEditor& editor);

    juce::Component::SafePointer<juce::TextEditor> m_editor;
    /** The editor's text after the last change this listener saw or made, and
        the length of its typed part (without a completion), so that deleting
        characters is told apart from typing. */
    juce::String m_sLastText;
    int m_iTypedLength = 0;
};
} // namespace kxoControllableToolbox
