#include "ControllableToolbox/ControllableStateSerializer.h"

#include <cstring>

#include "ControllableLib/core/Precondition.h"
#include "ControllableLib/forward/ForwardingParameterValues.h"
#include "ControllableLib/notify/ParameterSuspender.h"
#include "ControllableToolbox/StateDocumentEnd.h"
#include "ControllableToolbox/StateValueText.h"

namespace kxoControllableToolbox
{
using namespace kxoControllableAPI;

const char* const ControllableStateSerializer::XML_ELEM_STATE = "state";
const char* const ControllableStateSerializer::XML_ELEM_CONTROLLABLE = "c";
const char* const ControllableStateSerializer::XML_ELEM_PARAMETER = "p";
const char* const ControllableStateSerializer::XML_ELEM_VALUE = "v";
const char* const ControllableStateSerializer::XML_ATTR_NAME = "name";
const char* const ControllableStateSerializer::XML_ATTR_PREFIX = "prefix";
const char* const ControllableStateSerializer::XML_ATTR_VALUE = "value";

namespace
{
/** One parameter's part of a validated state, ready to apply. */
struct ParameterPlan
{
    ParameterPtr parameter;
    StateValue value; // undefined when the element has no value attribute
    bool hasList = false;
    std::vector<StateValue> entries;
};

bool hasOnlyAttributes(const juce::XmlElement& element, const juce::StringArray& allowed)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (!allowed.contains(element.getAttributeName(i)))
            return false;
    return true;
}

bool isSerialized(Parameter& parameter)
{
    return !parameter.isTransient() && parameter.getType() != nullptr && parameter.getValue() != nullptr;
}

/** The current values of the parameters a state is about to change, kept in
    independent copies so that a failed restore can put them back. */
class Backup
{
public:
    void take(Parameter& parameter)
    {
        m_parameters.add(&parameter);
        m_copies.add(parameter.createCopy(parameter.getName()));
    }

    void restore()
    {
        for (int i = 0; i < m_parameters.size(); ++i)
        {
            auto* parameter = m_parameters.getObjectPointerUnchecked(i);
            auto* copy = m_copies.getObjectPointerUnchecked(i);
            parameter->getValue()->copyFrom(copy->getValue());
            if (parameter->getType()->isValueList())
                parameter->getValueList()->copyFrom(copy->getValueList());
        }
    }

private:
    juce::ReferenceCountedArray<Parameter> m_parameters;
    juce::ReferenceCountedArray<Parameter> m_copies;
};

/** The value a forwarding value writes to, or null for any other value. */
ParameterValue* forwardingTarget(ParameterValue* value)
{
    using namespace kxoControllableLib;
    if (auto* f = dynamic_cast<AbstractForwardingParameterValue<double>*>(value))
        return f->getTargetParameterValue();
    if (auto* i = dynamic_cast<AbstractForwardingParameterValue<int>*>(value))
        return i->getTargetParameterValue();
    if (auto* b = dynamic_cast<AbstractForwardingParameterValue<bool>*>(value))
        return b->getTargetParameterValue();
    if (auto* t = dynamic_cast<AbstractForwardingParameterValue<juce::String>*>(value))
        return t->getTargetParameterValue();
    return nullptr;
}

/** Holds back the announcements of everything that announces when @p parameter's values are set:
    the parameter itself, the owner of the value objects it hands out (the target's, for a
    delegating parameter) and, along a chain of forwarding values, the owner of each target. */
void suspendAnnouncers(kxoControllableLib::ParameterSuspender& suspender, Parameter& parameter)
{
    suspender.suspend(&parameter);
    for (auto* value = parameter.getValue(); value != nullptr; value = forwardingTarget(value))
        if (auto* owner = value->getParameter())
            suspender.suspend(owner);
    if (auto* list = parameter.getValueList())
        if (auto* owner = list->getParameter())
            suspender.suspend(owner);
}

/** A stand-alone parameter that takes values as @p parameter does: same type, converter,
    modifier, limits and choices, and its current value. Setting a state on it first shows whether
    the live parameter would refuse it, without touching (or announcing) the live one. */
ParameterPtr makeTrialCopy(Parameter& parameter)
{
    ParameterDefPtr trial = parameter.getType()->createParameter(parameter.getName());
    if (auto* converter = parameter.getConverter())
        trial->setConverter(converter);
    trial->setModifier(parameter.getModifier());
    trial->getMinValue()->copyFrom(parameter.getMinValue());
    trial->getMaxValue()->copyFrom(parameter.getMaxValue());
    trial->getChoices()->removeAllValues();
    for (auto* choice : parameter.getChoices()->asArray())
        trial->getChoices()->addValue()->copyFrom(choice);
    trial->getValue()->copyFrom(parameter.getValue());
    return trial.get();
}

/** Sets @p plan's value and list entries on @p parameter; the first non-zero code, after which
    nothing more is set. */
int applyPlan(Parameter& parameter, const ParameterPlan& plan)
{
    if (const int code = applyStateValue(*parameter.getValue(), plan.value))
        return code;
    if (!plan.hasList)
        return 0;
    auto* list = parameter.getValueList();
    list->removeAllValues();
    for (auto& entry : plan.entries)
        if (const int code = applyStateValue(*list->addValue(), entry))
            return code;
    return 0;
}

/** Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above
    U+10FFFF, no cut sequence. JUCE's own check lets overlong forms through, and its strings then
    size a copy by the shorter canonical form but copy the longer bytes. */
bool isWellFormedUtf8(const unsigned char* p, int iNumBytes)
{
    int i = 0;
    while (i < iNumBytes)
    {
        const unsigned char c = p[i];
        int iTrail = 0;
        unsigned char lo = 0x80, hi = 0xbf; // range of the first continuation byte
        if (c < 0x80)
            iTrail = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            iTrail = 1;
        else if (c == 0xe0)
            iTrail = 2, lo = 0xa0;
        else if (c == 0xed)
            iTrail = 2, hi = 0x9f;
        else if (c >= 0xe1 && c <= 0xef)
            iTrail = 2;
        else if (c == 0xf0)
            iTrail = 3, lo = 0x90;
        else if (c == 0xf4)
            iTrail = 3, hi = 0x8f;
        else if (c >= 0xf1 && c <= 0xf3)
            iTrail = 3;
        else
            return false;
        if (iNumBytes - i - 1 < iTrail)
            return false;
        for (int k = 1; k <= iTrail; ++k)
        {
            const unsigned char t = p[i + k];
            if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xbf))
                return false;
        }
        i += 1 + iTrail;
    }
    return true;
}
} // namespace

ControllableStateSerializer::ControllableStateSerializer(Controllable* controllable)
{
    addControllable(controllable, {});
}

void ControllableStateSerializer::addControllable(Controllable* controllable, const juce::String& prefix)
{
    KXO_PRECONDITION(controllable != nullptr);
    if (controllable == nullptr)
        return;
    for (auto& entry : m_entries)
    {
        KXO_PRECONDITION(entry.prefix != prefix);
        if (entry.prefix == prefix)
            return;
    }
    m_entries.push_back({controllable, prefix});
}

std::unique_ptr<juce::XmlElement> ControllableStateSerializer::createStateXml()
{
    auto state = std::make_unique<juce::XmlElement>(XML_ELEM_STATE);
    for (auto& entry : m_entries)
    {
        auto* c = state->createNewChildElement(XML_ELEM_CONTROLLABLE);
        c->setAttribute(XML_ATTR_PREFIX, entry.prefix);
        for (auto* parameter : entry.controllable->getParameters())
        {
            if (!isSerialized(*parameter))
                continue;
            auto* p = c->createNewChildElement(XML_ELEM_PARAMETER);
            p->setAttribute(XML_ATTR_NAME, parameter->getName());
            auto* value = parameter->getValue();
            if (!value->isUndefined())
                p->setAttribute(XML_ATTR_VALUE, formatStateValue(*value));
            if (!parameter->getType()->isValueList())
                continue;
            for (auto* entryValue : parameter->getValueList()->asArray())
            {
                auto* v = p->createNewChildElement(XML_ELEM_VALUE);
                if (!entryValue->isUndefined())
                    v->setAttribute(XML_ATTR_VALUE, formatStateValue(*entryValue));
            }
        }
    }
    return state;
}

juce::String ControllableStateSerializer::getStateAsText()
{
    return createStateXml()->toString();
}

int ControllableStateSerializer::saveState(const juce::File& file)
{
    auto state = createStateXml();
    juce::TemporaryFile temporary(file);
    if (!state->writeTo(temporary.getFile()) || !temporary.overwriteTargetFileWithTemporary())
        return fail(kErrorWriteFailed, "could not write " + file.getFullPathName());
    return kOk;
}

int ControllableStateSerializer::loadState(const juce::File& file)
{
    if (!file.existsAsFile())
        return fail(kErrorUnreadableFile, "no such file: " + file.getFullPathName());
    if (file.getSize() > kMaxStateFileBytes)
        return fail(kErrorUnreadableFile, "file too large: " + file.getFullPathName());
    juce::FileInputStream stream(file);
    if (stream.failedToOpen())
        return fail(kErrorUnreadableFile, "cannot read " + file.getFullPathName());
    return restoreState(stream.readEntireStreamAsString());
}

int ControllableStateSerializer::restoreState(const juce::String& xmlText)
{
    // Checked on the bytes first: text must be valid UTF-8 without control characters (XML allows
    // neither). JUCE walks strings by code point, which reads past the end of invalid UTF-8, and
    // its XML parser can loop forever on such damaged text, so neither ever sees it.
    const char* pcText = xmlText.toRawUTF8();
    const auto iNumBytes = (int)std::strlen(pcText);
    if (!isWellFormedUtf8(reinterpret_cast<const unsigned char*>(pcText), iNumBytes))
        return fail(kErrorMalformedXml, "the text is not valid UTF-8");
    for (int i = 0; i < iNumBytes; ++i)
    {
        const auto c = (unsigned char)pcText[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return fail(kErrorMalformedXml, "control characters are not accepted");
    }
    // Our files never carry a document type; refusing one keeps entity definitions (and their
    // expansion) out of the parser. Nor do they carry a processing instruction besides the
    // leading declaration.
    if (xmlText.containsIgnoreCase("<!DOCTYPE") || xmlText.containsIgnoreCase("<!ENTITY"))
        return fail(kErrorMalformedXml, "document type declarations are not accepted");
    if (xmlText.trimStart().substring(2).contains("<?"))
        return fail(kErrorMalformedXml, "processing instructions are not accepted");
    juce::XmlDocument document(xmlText);
    auto state = document.getDocumentElement();
    if (state == nullptr)
        return fail(kErrorMalformedXml, "not well-formed XML: " + document.getLastParseError());
    if (hasContentAfterRootElement(xmlText))
        return fail(kErrorMalformedXml, "content after the root element");
    return restoreState(*state);
}

int ControllableStateSerializer::restoreState(const juce::XmlElement& state)
{
    if (!state.hasTagName(XML_ELEM_STATE) || state.getNumAttributes() != 0)
        return fail(kErrorUnexpectedContent, "the root element is not <state>");

    std::vector<ParameterPlan> plans;
    juce::StringArray seenPrefixes;
    for (auto* c : state.getChildIterator())
    {
        if (!c->hasTagName(XML_ELEM_CONTROLLABLE) || !hasOnlyAttributes(*c, {XML_ATTR_PREFIX}))
            return fail(kErrorUnexpectedContent, "unexpected element <" + c->getTagName() + "> in <state>");
        const auto prefix = c->getStringAttribute(XML_ATTR_PREFIX);
        if (seenPrefixes.contains(prefix))
            return fail(kErrorUnexpectedContent, "controllable \"" + prefix + "\" appears twice");
        seenPrefixes.add(prefix);
        Controllable* controllable = nullptr;
        for (auto& entry : m_entries)
            if (entry.prefix == prefix)
                controllable = entry.controllable.get();
        if (controllable == nullptr)
            return fail(kErrorUnknownName, "unknown controllable \"" + prefix + "\"");

        juce::StringArray seenNames;
        for (auto* p : c->getChildIterator())
        {
            if (!p->hasTagName(XML_ELEM_PARAMETER) || !hasOnlyAttributes(*p, {XML_ATTR_NAME, XML_ATTR_VALUE}))
                return fail(kErrorUnexpectedContent, "unexpected element <" + p->getTagName() + "> in <c>");
            const auto name = p->getStringAttribute(XML_ATTR_NAME);
            auto* parameter = controllable->getParameter(name);
            if (name.isEmpty() || parameter == nullptr || !isSerialized(*parameter))
                return fail(kErrorUnknownName, "unknown parameter \"" + name + "\"");
            if (seenNames.contains(name))
                return fail(kErrorUnexpectedContent, "parameter \"" + name + "\" appears twice");
            seenNames.add(name);

            ParameterPlan plan;
            plan.parameter = parameter;
            auto& type = *parameter->getType();
            if (p->hasAttribute(XML_ATTR_VALUE) &&
                !parseStateValue(type, p->getStringAttribute(XML_ATTR_VALUE), plan.value))
                return fail(kErrorBadValue, "bad value for \"" + name + "\"");
            if (!isWithinLimits(*parameter, plan.value))
                return fail(kErrorBadValue, "value out of range for \"" + name + "\"");
            plan.hasList = type.isValueList();
            for (auto* v : p->getChildIterator())
            {
                if (!plan.hasList || !v->hasTagName(XML_ELEM_VALUE) || v->getNumChildElements() != 0 ||
                    !hasOnlyAttributes(*v, {XML_ATTR_VALUE}))
                    return fail(kErrorUnexpectedContent, "unexpected content in parameter \"" + name + "\"");
                StateValue entry;
                if (v->hasAttribute(XML_ATTR_VALUE) &&
                    !parseStateValue(type, v->getStringAttribute(XML_ATTR_VALUE), entry))
                    return fail(kErrorBadValue, "bad list entry for \"" + name + "\"");
                if (!isWithinLimits(*parameter, entry))
                    return fail(kErrorBadValue, "list entry out of range for \"" + name + "\"");
                plan.entries.push_back(entry);
            }
            plans.push_back(std::move(plan));
        }
    }

    // Every value is tried on a stand-alone copy first, so that a modifier's refusal is found
    // before any live parameter changes (and announces, and a file source reopens its file).
    for (auto& plan : plans)
        if (applyPlan(*makeTrialCopy(*plan.parameter), plan) != 0)
            return fail(kErrorRejectedValue,
                        "parameter \"" + plan.parameter->getName() + "\" rejected its value");

    Backup backup;
    for (auto& plan : plans)
        backup.take(*plan.parameter);
    int failure = kOk;
    {
        kxoControllableLib::ParameterSuspender suspender;
        for (auto& plan : plans)
            suspendAnnouncers(suspender, *plan.parameter);
        for (auto& plan : plans)
        {
            // Only what a copy cannot stand for can still refuse here: a value provider outside
            // the parameters, or the target behind a forwarding value.
            if (applyPlan(*plan.parameter, plan) != 0)
            {
                failure = kErrorRejectedValue;
                backup.restore();
                m_sLastError = "parameter \"" + plan.parameter->getName() + "\" rejected its value";
                break;
            }
        }
    } // the suspender announces each changed parameter once here
    return failure;
}

int ControllableStateSerializer::fail(int code, const juce::String& message)
{
    m_sLastError = message;
    return code;
}
} // namespace kxoControllableToolbox
