#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace kxoControllableToolbox
{
/** Lets a text editor take typing inside a window that never gets the keyboard
    focus (a plug-in editor in some hosts): on a mouse or key press on the
    enabled editor it lifts the editor onto the desktop as a temporary window of
    its own, at the same screen position, and grabs the focus there. Escape, or
    the second loss of focus after that, puts the editor back into its parent
    at its old bounds. Registers itself with the editor on construction and
    unregisters (putting the editor back) on destruction. Message thread. */
class KeyboardFocusWorkaroundListener : public juce::MouseListener,
                                        public juce::KeyListener,
                                        public juce::TextEditor::Listener
{
public:
    explicit KeyboardFocusWorkaroundListener(juce::TextEditor& editor);
    ~KeyboardFocusWorkaroundListener() override;

    void mouseDown(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    /** True while the editor sits on the desktop. */
    bool isLifted() const { return m_bLifted; }

private:
    void lift();
    void putBack();

    juce::Component::SafePointer<juce::TextEditor> m_editor;
    juce::Component::SafePointer<juce::Component> m_parent;
    juce::Rectangle<int> m_bounds;
    bool m_bLifted = false;
    int m_iFocusLosses = 0;
};
} // namespace kxoControllableToolbox
