/*
 * Implements a read-only view of another parameter's value list. Reads pass through to the target
 * list, or report an empty list when there is none. Each list-editing call trips a precondition
 * and changes nothing. A listener built at construction relays the target parameter's changes to
 * the owning parameter, and the destructor detaches it.
 */
#include "ControllableLib/forward/ForwardingValueList.h"

#include "ControllableLib/core/Precondition.h"

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

namespace
{
// Every list-editing method below calls this, then returns 0 or null as if nothing had happened.
void refuseWrite()
{
    KXO_PRECONDITION(false && "a forwarding value list is read-only");
}
} // namespace

ForwardingValueList::ForwardingValueList(Parameter* parameter, ParameterValueList* target)
    : m_pParameter(parameter), m_eRole(target != nullptr ? target->getRole() : ROLE_LIST_ENTRY),
      m_target(target)
{
    KXO_PRECONDITION(parameter != nullptr && target != nullptr);
    // Without a target no listener is created, and the destructor's null check covers that case.
    if (target != nullptr)
        m_listener = std::make_unique<ForwardingChangeListener>(target->getParameter(), parameter, true);
}

ForwardingValueList::~ForwardingValueList()
{
    if (m_listener != nullptr)
        m_listener->detach();
}

int ForwardingValueList::getSize() const
{
    return m_target != nullptr ? m_target->getSize() : 0;
}

ParameterValuePtr ForwardingValueList::getValue(int index)
{
    return m_target != nullptr ? m_target->getValue(index) : nullptr;
}

const juce::ReferenceCountedArray<ParameterValue>& ForwardingValueList::asArray() const
{
    return m_target != nullptr ? m_target->asArray() : m_empty;
}

int ForwardingValueList::setValue(int, ParameterValue*)
{
    refuseWrite();
    return 0;
}

ParameterValue* ForwardingValueList::addValue()
{
    refuseWrite();
    return nullptr;
}

ParameterValue* ForwardingValueList::addValue(ParameterValue*)
{
    refuseWrite();
    return nullptr;
}

int ForwardingValueList::addFloat(double)
{
    refuseWrite();
    return 0;
}

int ForwardingValueList::addString(juce::String)
{
    refuseWrite();
    return 0;
}

int ForwardingValueList::addInt(int)
{
    refuseWrite();
    return 0;
}

int ForwardingValueList::addBool(bool)
{
    refuseWrite();
    return 0;
}

int ForwardingValueList::removeValue(int)
{
    refuseWrite();
    return 0;
}

int ForwardingValueList::removeValue(ParameterValue*)
{
    refuseWrite();
    return 0;
}

void ForwardingValueList::removeAllValues()
{
    refuseWrite();
}

// This is not refused: it asks the owning parameter to replace this list with other, instead of
// editing the target.
int ForwardingValueList::replaceWith(ParameterValueList* other)
{
    m_pParameter->replaceValueList(this, other);
    return 0;
}

int ForwardingValueList::copyFrom(ParameterValueList* other)
{
    auto* ownList = m_pParameter->getValueList();
    // The copy goes to the parameter's current list. While that is still this view, the copy is
    // dropped and 0 is returned, so the view stays unedited.
    if (ownList == nullptr || ownList == this)
        return 0;
    return ownList->copyFrom(other);
}
} // namespace kxoControllableLib
