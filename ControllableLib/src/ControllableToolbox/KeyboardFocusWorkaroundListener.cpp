/*
 * Moves a text editor between its parent component and a desktop window of its own. Mouse and key
 * presses call lift; escape, the second loss of focus and the destructor call putBack. lift
 * records the parent and the editor's bounds in parent coordinates, and putBack restores both.
 * m_bLifted keeps either step from running twice in a row.
 */
#include "ControllableToolbox/KeyboardFocusWorkaroundListener.h"

namespace kxoControllableToolbox
{
namespace
{
// juce::ComponentPeer::windowIsTemporary: no taskbar entry, no decoration.
constexpr int kTemporaryWindowStyle = 2;
} // namespace

KeyboardFocusWorkaroundListener::KeyboardFocusWorkaroundListener(juce::TextEditor& editor) : m_editor(&editor)
{
    editor.addMouseListener(this, false);
    editor.addKeyListener(this);
    editor.addListener(this);
}

KeyboardFocusWorkaroundListener::~KeyboardFocusWorkaroundListener()
{
    // The editor goes back before the listeners are removed, so it never stays on the desktop
    // without a listener to return it; the SafePointer check skips an editor that is already
    // deleted.
    putBack();
    if (m_editor != nullptr)
    {
        m_editor->removeMouseListener(this);
        m_editor->removeKeyListener(this);
        m_editor->removeListener(this);
    }
}

void KeyboardFocusWorkaroundListener::mouseDown(const juce::MouseEvent&)
{
    lift();
}

bool KeyboardFocusWorkaroundListener::keyPressed(const juce::KeyPress&, juce::Component*)
{
    lift();
    return false; // the editor handles the key itself
}

void KeyboardFocusWorkaroundListener::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    putBack();
}

void KeyboardFocusWorkaroundListener::textEditorFocusLost(juce::TextEditor&)
{
    // The first loss comes from lifting the editor out of its window itself.
    if (m_bLifted && ++m_iFocusLosses >= 2)
        putBack();
}

void KeyboardFocusWorkaroundListener::lift()
{
    if (m_bLifted || m_editor == nullptr || !m_editor->isEnabled() ||
        m_editor->getParentComponent() == nullptr)
        return;
    m_parent = m_editor->getParentComponent();
    m_bounds = m_editor->getBounds();
    // Screen bounds are read while the editor still has a parent to place it; the new window opens
    // at that position.
    const auto screenBounds = m_editor->getScreenBounds();
    // The counter is reset after the flag is set, so the focus loss caused by removing the editor
    // counts as the first one.
    m_bLifted = true;
    m_iFocusLosses = 0;
    m_parent->removeChildComponent(m_editor);
    m_editor->setBounds(screenBounds);
    m_editor->addToDesktop(kTemporaryWindowStyle);
    m_editor->setVisible(true);
    m_editor->grabKeyboardFocus();
}

void KeyboardFocusWorkaroundListener::putBack()
{
    if (!m_bLifted)
        return;
    m_bLifted = false;
    // The flag is cleared even when the editor is gone, so later calls do nothing.
    if (m_editor == nullptr)
        return;
    m_editor->removeFromDesktop();
    if (m_parent != nullptr)
    {
        // If the parent has been deleted meanwhile, the editor stays off the desktop without a
        // parent.
        m_parent->addAndMakeVisible(m_editor);
        m_editor->setBounds(m_bounds);
    }
    m_editor->repaint();
}
} // namespace kxoControllableToolbox
