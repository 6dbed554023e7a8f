/*
 * Binds a text editor to a parameter in both directions with one object. Typing completes from the
 * choice list, and Return, Escape and focus loss commit or restore the text. onValueChanged shows
 * new values. showText resets the typed-text tracking every time the editor is set to a value, so
 * the next keystroke is compared with what is displayed.
 */
#include "ControllableToolbox/CombinedTextEditorListener.h"

#include "ControllableToolbox/ChoiceSupport.h"

namespace kxoControllableToolbox
{
using namespace kxoControllableAPI;

CombinedTextEditorListener::CombinedTextEditorListener(juce::TextEditor& editor, Parameter* parameter,
                                                       int entryIndex)
    : ParameterComponentListener<juce::String>(parameter, entryIndex),
      ParameterToolboxListener(parameter, entryIndex), m_editor(&editor)
{
}

void CombinedTextEditorListener::textEditorTextChanged(juce::TextEditor& editor)
{
    const auto typed = editor.getText();
    // Typing makes the typed part longer or replaces the text with something
    // new; deleting leaves a beginning of the previous text.
    const bool typedMore =
        typed.length() > m_iTypedLength || !m_sLastText.toLowerCase().startsWith(typed.toLowerCase());
    // The tracking is updated before completion. A completion therefore leaves m_iTypedLength at
    // the typed length. Example: typing "sa" completes to "sawtooth" with the length at 2, and a
    // backspace that removes the highlighted part gives "sa". That is not longer than 2 and
    // "sawtooth" starts with it, so it is not completed again.
    m_iTypedLength = typed.length();
    m_sLastText = typed;
    auto* parameter = getTargetParameter();
    // Completes only when the caret is at the end of the text, so editing inside the text is never
    // overwritten.
    if (!typedMore || typed.isEmpty() || getNumChoices(parameter) == 0 ||
        editor.getCaretPosition() != typed.length())
        return;
    const auto typedLower = typed.toLowerCase();
    // The first matching choice in list order wins. The comparison ignores case, but the inserted
    // text keeps the choice's own case.
    for (auto* choice : parameter->getChoices()->asArray())
    {
        if (choice->isUndefined())
            continue;
        const auto text = choice->getString();
        if (!text.toLowerCase().startsWith(typedLower))
            continue;
        // An exact match (same length) stops the search without changing the text.
        if (text.length() > typed.length())
        {
            // false sends no change notification, so this call does not re-enter
            // textEditorTextChanged.
            editor.setText(text, false);
            editor.setHighlightedRegion({typed.length(), text.length()});
            m_sLastText = text;
        }
        return;
    }
}

void CombinedTextEditorListener::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    auto* value = getTargetValue();
    if (value == nullptr)
        return;
    const auto text = editor.getText();
    // setString may convert or clamp the text, so showCurrentValue then shows the value read back.
    if (value->isUndefined() || text != value->getString())
        value->setString(text);
    showCurrentValue(editor);
}

void CombinedTextEditorListener::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    showCurrentValue(editor);
}

void CombinedTextEditorListener::textEditorFocusLost(juce::TextEditor& editor)
{
    // Collapsing the selection keeps a shown completion as part of the text that is committed.
    editor.setHighlightedRegion({editor.getCaretPosition(), editor.getCaretPosition()});
    textEditorReturnKeyPressed(editor);
}

void CombinedTextEditorListener::removeFromComponent()
{
    // The SafePointer is null once the editor is deleted, and in that case there is nothing to
    // unregister from.
    if (m_editor != nullptr)
        m_editor->removeListener(this);
}

void CombinedTextEditorListener::onValueChanged(ParameterValue& value)
{
    if (m_editor != nullptr)
        showText(*m_editor, value.getString());
}

void CombinedTextEditorListener::showText(juce::TextEditor& editor, const juce::String& text)
{
    if (editor.getText() != text)
        editor.setText(text, false);
    m_sLastText = text;
    m_iTypedLength = text.length();
}

void CombinedTextEditorListener::showCurrentValue(juce::TextEditor& editor)
{
    auto* value = getTargetValue();
    showText(editor, value != nullptr ? value->getString() : juce::String());
}
} // namespace kxoControllableToolbox
