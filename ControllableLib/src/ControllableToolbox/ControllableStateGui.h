#pragma once
#include "ControllableToolbox/ControllableStateSerializer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace kxoControllableToolbox
{
/** A button listener that opens a dialog about a controllable's state. It
    removes itself from its button when destroyed. The dialogs are launched
    asynchronously (they are modal to the user, but the click handler returns
    at once). Message thread. */
class ModalDialogButtonListener : public juce::Button::Listener
{
public:
    explicit ModalDialogButtonListener(ControllableStateSerializer* serializer);
    ~ModalDialogButtonListener() override;

    /** Registers with @p button (done by ControllableStateGui). */
    void attachTo(juce::Button& button);
    ControllableStateSerializer* getSerializer() const { return m_serializer.get(); }

protected:
    /** Shows a warning message box (asynchronously, so the caller goes on). */
    virtual void showWarning(const juce::String& title, const juce::String& message);

    ControllableStateSerializerPtr m_serializer;

private:
    juce::Component::SafePointer<juce::Button> m_button;
};

/** Save: a file chooser for the file to write, then the serializer saves to it;
    a failure shows "Failed to save state" / "Could not write file <path>". */
class SaveStateModalDialogButtonListener : public ModalDialogButtonListener
{
public:
    SaveStateModalDialogButtonListener(ControllableStateSerializer* serializer,
                                       const juce::File& defaultFile);

    void buttonClicked(juce::Button* button) override;
    /** Saves to @p file and reports a failure. Returns the serializer's code. */
    int saveTo(const juce::File& file);
    const juce::File& getDefaultFile() const { return m_defaultFile; }

private:
    juce::File m_defaultFile;
    std::unique_ptr<juce::FileChooser> m_chooser;
};

/** Load: a file chooser for the file to read, then the serializer loads it; a
    failure shows "Failed to restore state" / "The file was not in the expected
    format" (the controllable is then unchanged). */
class LoadStateModalDialogButtonListener : public ModalDialogButtonListener
{
public:
    LoadStateModalDialogButtonListener(ControllableStateSerializer* serializer,
                                       const juce::File& defaultFile);

    void buttonClicked(juce::Button* button) override;
    /** Loads @p file and reports a failure. Returns the serializer's code. */
    int loadFrom(const juce::File& file);
    const juce::File& getDefaultFile() const { return m_defaultFile; }

private:
    juce::File m_defaultFile;
    std::unique_ptr<juce::FileChooser> m_chooser;
};

/** Show: a dialog titled "Command Line Arguments" with the state text. */
class ShowStateModalDialogButtonListener : public ModalDialogButtonListener
{
public:
    explicit ShowStateModalDialogButtonListener(ControllableStateSerializer* serializer);

    void buttonClicked(juce::Button* button) override;
    /** Opens the dialog and returns its window (owned by the desktop; it
        deletes itself when closed). */
    juce::DialogWindow* showState();
};

/** Attaches the state dialogs to buttons. The returned listener belongs to the
    caller and must live as long as the button should react. A default file
    that does not exist is replaced by the user's home directory. */
class ControllableStateGui
{
public:
    static std::unique_ptr<SaveStateModalDialogButtonListener>
    addSaveStateModalDialogTrigger(juce::Button& button, ControllableStateSerializer* serializer,
                                   const juce::File& defaultFile);
    static std::unique_ptr<LoadStateModalDialogButtonListener>
    addLoadStateModalDialogTrigger(juce::Button& button, ControllableStateSerializer* serializer,
                                   const juce::File& defaultFile);
    static std::unique_ptr<ShowStateModalDialogButtonListener>
    addShowStateModalDialogTrigger(juce::Button& button, ControllableStateSerializer* serializer);

    static const char* const kSaveChooserTitle;
    static const char* const kLoadChooserTitle;
    static const char* const kSaveFailedTitle;
    static const char* const kSaveFailedText;
    static const char* const kLoadFailedTitle;
    static const char* const kLoadFailedText;
    static const char* const kShowStateTitle;

    /** @p file, or the user's home directory when it does not exist. */
    static juce::File existingOrHome(const juce::File& file);
};
} // namespace kxoControllableToolbox
