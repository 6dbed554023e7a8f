/*
 * Wires buttons to three dialogs about a controllable's state. Save and load each open an
 * asynchronous file chooser, and its callback hands the chosen file to the listener's serializer;
 * show opens a read-only text dialog filled from the same serializer. Each listener registers with
 * its button in attachTo and unregisters in its destructor if the button still exists. The static
 * add…Trigger functions build a listener, replace a missing default file with the home directory,
 * attach it and pass ownership to the caller. Serializer failures appear as asynchronous warning
 * boxes built from the message constants defined here.
 */
#include "ControllableToolbox/ControllableStateGui.h"

namespace kxoControllableToolbox
{
const char* const ControllableStateGui::kSaveChooserTitle =
    "Please select the state.xml file you want to save to...";
const char* const ControllableStateGui::kLoadChooserTitle =
    "Please select the state.xml file you want to load...";
const char* const ControllableStateGui::kSaveFailedTitle = "Failed to save state";
const char* const ControllableStateGui::kSaveFailedText = "Could not write file ";
const char* const ControllableStateGui::kLoadFailedTitle = "Failed to restore state";
const char* const ControllableStateGui::kLoadFailedText = "The file was not in the expected format";
const char* const ControllableStateGui::kShowStateTitle = "Command Line Arguments";

namespace
{
constexpr const char* kStateFilePattern = "*.xml";
constexpr int kStateEditorWidth = 400;
constexpr int kStateEditorHeight = 150;
} // namespace

ModalDialogButtonListener::ModalDialogButtonListener(ControllableStateSerializer* serializer)
    : m_serializer(serializer)
{
    jassert(serializer != nullptr);
}

ModalDialogButtonListener::~ModalDialogButtonListener()
{
    // m_button is a SafePointer, so it reads null once the button has been deleted, and
    // unregistering from a dead button is skipped.
    if (m_button != nullptr)
        m_button->removeListener(this);
}

void ModalDialogButtonListener::attachTo(juce::Button& button)
{
    // Remembered so the destructor can unregister from this button.
    m_button = &button;
    button.addListener(this);
}

void ModalDialogButtonListener::showWarning(const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
}

SaveStateModalDialogButtonListener::SaveStateModalDialogButtonListener(
    ControllableStateSerializer* serializer, const juce::File& defaultFile)
    : ModalDialogButtonListener(serializer), m_defaultFile(defaultFile)
{
}

void SaveStateModalDialogButtonListener::buttonClicked(juce::Button*)
{
    // Kept in a member because launchAsync returns at once and the chooser must stay alive while
    // its dialog is open; a new click replaces the previous chooser. The final true asks for the
    // native dialog box.
    m_chooser = std::make_unique<juce::FileChooser>(ControllableStateGui::kSaveChooserTitle, m_defaultFile,
                                                    kStateFilePattern, true);
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                      juce::FileBrowserComponent::warnAboutOverwriting;
    // The callback captures this, so the listener has to outlive the open dialog.
    m_chooser->launchAsync(flags,
                           [this](const juce::FileChooser& chooser)
                           {
                               const auto file = chooser.getResult();
                               // A cancelled chooser yields a default juce::File, so cancelling
                               // writes nothing.
                               if (file != juce::File())
                                   saveTo(file);
                           });
}

int SaveStateModalDialogButtonListener::saveTo(const juce::File& file)
{
    const int result = m_serializer->saveState(file);
    // Any non-zero serializer code counts as a failure; the path is appended to the message, for
    // example "Could not write file " plus "/tmp/state.xml".
    if (result != 0)
        showWarning(ControllableStateGui::kSaveFailedTitle,
                    ControllableStateGui::kSaveFailedText + file.getFullPathName());
    return result;
}

LoadStateModalDialogButtonListener::LoadStateModalDialogButtonListener(
    ControllableStateSerializer* serializer, const juce::File& defaultFile)
    : ModalDialogButtonListener(serializer), m_defaultFile(defaultFile)
{
}

void LoadStateModalDialogButtonListener::buttonClicked(juce::Button*)
{
    m_chooser = std::make_unique<juce::FileChooser>(ControllableStateGui::kLoadChooserTitle, m_defaultFile,
                                                    kStateFilePattern, true);
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    m_chooser->launchAsync(flags,
                           [this](const juce::FileChooser& chooser)
                           {
                               const auto file = chooser.getResult();
                               // As with saving, a cancelled chooser yields a default juce::File
                               // and nothing is loaded.
                               if (file != juce::File())
                                   loadFrom(file);
                           });
}

int LoadStateModalDialogButtonListener::loadFrom(const juce::File& file)
{
    const int result = m_serializer->loadState(file);
    if (result != 0)
    {
        // The serializer's detailed reason reaches only the debug output; the user sees the fixed
        // format message.
        DBG("state not loaded: " << m_serializer->getLastError());
        showWarning(ControllableStateGui::kLoadFailedTitle, ControllableStateGui::kLoadFailedText);
    }
    return result;
}

ShowStateModalDialogButtonListener::ShowStateModalDialogButtonListener(
    ControllableStateSerializer* serializer)
    : ModalDialogButtonListener(serializer)
{
}

void ShowStateModalDialogButtonListener::buttonClicked(juce::Button*)
{
    showState();
}

juce::DialogWindow* ShowStateModalDialogButtonListener::showState()
{
    // Disabled so the state text can only be read, with everything selected for copying.
    auto editor = std::make_unique<juce::TextEditor>();
    editor->setMultiLine(true);
    editor->setSize(kStateEditorWidth, kStateEditorHeight);
    editor->setText(m_serializer->getStateAsText(), false);
    editor->setEnabled(false);
    editor->selectAll();

    juce::DialogWindow::LaunchOptions options;
    // The dialog takes ownership of the editor, so release() hands it over instead of letting the
    // unique_ptr delete it here.
    options.content.setOwned(editor.release());
    options.dialogTitle = ControllableStateGui::kShowStateTitle;
    options.dialogBackgroundColour = juce::Colours::white;
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;
    return options.launchAsync();
}

juce::File ControllableStateGui::existingOrHome(const juce::File& file)
{
    // For example, a default of a state.xml that does not exist yet opens the chooser in the home
    // directory instead.
    return file.exists() ? file : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

std::unique_ptr<SaveStateModalDialogButtonListener> ControllableStateGui::addSaveStateModalDialogTrigger(
    juce::Button& button, ControllableStateSerializer* serializer, const juce::File& defaultFile)
{
    auto listener =
        std::make_unique<SaveStateModalDialogButtonListener>(serializer, existingOrHome(defaultFile));
    listener->attachTo(button);
    return listener;
}

std::unique_ptr<LoadStateModalDialogButtonListener> ControllableStateGui::addLoadStateModalDialogTrigger(
    juce::Button& button, ControllableStateSerializer* serializer, const juce::File& defaultFile)
{
    auto listener =
        std::make_unique<LoadStateModalDialogButtonListener>(serializer, existingOrHome(defaultFile));
    listener->attachTo(button);
    return listener;
}

std::unique_ptr<ShowStateModalDialogButtonListener>
ControllableStateGui::addShowStateModalDialogTrigger(juce::Button& button,
                                                     ControllableStateSerializer* serializer)
{
    auto listener = std::make_unique<ShowStateModalDialogButtonListener>(serializer);
    listener->attachTo(button);
    return listener;
}
} // namespace kxoControllableToolbox
