#pragma once
#include "ControllableLib/ControllableAPI.h"

#include <memory>
#include <vector>

namespace kxoControllableToolbox
{
/** Writes and reads the state of one or more controllables as XML:

        <state>
          <c prefix="">
            <p name="gain" value="0.5"/>
            <p name="levels" value="1"><v value="0.25"/><v value="1"/></p>
          </c>
        </state>

    One "c" element per registered controllable (told apart by their prefixes),
    one "p" element per non-transient parameter, its current value in "value"
    (left out while undefined) and, for value-list parameters, one "v" element
    per list entry. Values are written in the parameter's own type through the
    typed getters: floats with 17 significant digits (exact round trip),
    booleans as "true"/"false".

    A state file is outside input. Loading checks the whole document first
    (well-formed XML without a document type, the element and attribute names
    above, known prefixes and parameter names, each value parseable in its
    parameter's type, no duplicates) and only then applies it, with the
    notifications of the changed parameters held back until the end. Any
    failure, also one reported by a setter while applying, leaves every
    controllable as it was. Parameters the file does not mention keep their
    values.

    Message thread. */
class ControllableStateSerializer : public virtual juce::ReferenceCountedObject
{
public:
    static const char* const XML_ELEM_STATE;
    static const char* const XML_ELEM_CONTROLLABLE;
    static const char* const XML_ELEM_PARAMETER;
    static const char* const XML_ELEM_VALUE;
    static const char* const XML_ATTR_NAME;
    static const char* const XML_ATTR_PREFIX;
    static const char* const XML_ATTR_VALUE;

    /** Result codes of saveState, loadState and restoreState. */
    enum Result
    {
        kOk = 0,
        kErrorUnreadableFile = 1,
        kErrorMalformedXml = 2,
        kErrorUnexpectedContent = 3,
        kErrorUnknownName = 4,
        kErrorBadValue = 5,
        kErrorRejectedValue = 6,
        kErrorWriteFailed = 7
    };

    /** Larger state files are refused unread. */
    static constexpr juce::int64 kMaxStateFileBytes = 16 * 1024 * 1024;

    ControllableStateSerializer() = default;
    /** Serializes @p controllable under the empty prefix. */
    explicit ControllableStateSerializer(kxoControllableAPI::Controllable* controllable);
    ~ControllableStateSerializer() override = default;

    /** Writes the state to @p file (through a temporary file, so an existing
        file survives a failed write). Returns 0 or kErrorWriteFailed. */
    virtual int saveState(const juce::File& file);
    /** Reads and applies the state in @p file. Returns 0 or a Result code. */
    virtual int loadState(const juce::File& file);
    /** The state as XML text. */
    virtual juce::String getStateAsText();

    /** Adds @p controllable under @p prefix (prefixes must be unique). */
    void addControllable(kxoControllableAPI::Controllable* controllable, const juce::String& prefix);

    std::unique_ptr<juce::XmlElement> createStateXml();
    /** Validates and applies @p xmlText. Returns 0 or a Result code. */
    int restoreState(const juce::String& xmlText);
    /** Validates and applies @p state. Returns 0 or a Result code. */
    int restoreState(const juce::XmlElement& state);

    /** What went wrong in the last failed call, for logs. */
    juce::String getLastError() const { return m_sLastError; }

private:
    struct Entry
    {
        kxoControllableAPI::ControllablePtr controllable;
        juce::String prefix;
    };

    int fail(int code, const juce::String& message);

    std::vector<Entry> m_entries;
    juce::String m_sLastError;

    JUCE_DECLARE_NON_COPYABLE(ControllableStateSerializer)
};

using ControllableStateSerializerPtr = juce::ReferenceCountedObjectPtr<ControllableStateSerializer>;
} // namespace kxoControllableToolbox
