#pragma once
#include "ControllableLib/ControllableAPI.h"
#include "ControllableLib/notify/ChangeListenerList.h"

#include <atomic>

namespace kxoControllableLib
{
/** Name, descriptions, listener lists, update strategy and automation slot of a
    parameter; values are left to subclasses.

    Thread model of informChangeListeners: on the message thread both lists are
    informed at once; elsewhere the synchronous listeners are called on the
    changing thread and the parameter is queued in its type's FIFO for the
    asynchronous ones (nothing is queued while nobody listens). Construction
    and destruction happen outside the audio thread. */
class AbstractParameter : public kxoControllableAPI::ParameterDef
{
public:
    explicit AbstractParameter(const juce::String& name);
    ~AbstractParameter() override;

    juce::String getName() const override { return m_sName; }
    juce::String getDescription() const override { return m_sDescription; }
    juce::String getLongDescription() const override { return m_sLongDescription; }
    bool isTransient() override { return m_bTransient; }

    void addChangeListener(kxoControllableAPI::ParameterChangeListener* listener, bool synchronous) override;
    void removeChangeListener(kxoControllableAPI::ParameterChangeListener* listener,
                              bool synchronous) override;
    void informChangeListeners(bool unused, bool asyncOnly) override;
    /** Any thread, also while another thread installs a new strategy. */
    kxoControllableAPI::ChangeListenerStrategy* getUpdateStrategy() override
    {
        return m_pUpdateStrategy.load(std::memory_order_seq_cst);
    }
    /** Not on the audio thread. The replaced strategy is released once no
        announcement on another thread can still be inside it (StrategyRetirement). */
    void setUpdateStrategy(kxoControllableAPI::ChangeListenerStrategy* strategy) override;

    kxoControllableAPI::AutomationHandle*
    enableAutomation(juce::AudioProcessor* processor, int parameterIndex, juce::String displayName,
                     kxoControllableAPI::AutomationNormalizer* normalizer) override;
    void disableAutomation() override;
    kxoControllableAPI::AutomationHandle* getAutomationHandle() override { return m_automationHandle.get(); }

    kxoControllableAPI::Parameter* createView(const juce::String& name,
                                              kxoControllableAPI::ParameterType* type) override;
    kxoControllableAPI::Parameter* createCopy(const juce::String& name) override;

    void setDescription(juce::String description) override { m_sDescription = description; }
    void setLongDescription(juce::String longDescription) override { m_sLongDescription = longDescription; }
    void setTransient(bool isTransient) override { m_bTransient = isTransient; }

    /** Number of listeners in both lists together. */
    int getListenerCount() const { return m_iListenerCount.load(); }
    /** Reads and clears the asynchronous-inform-pending flag. */
    bool hasAsyncInformPending();

    static int getNumInstances();
    static juce::StringArray getLivingParameterNames();
    /** Writes each living parameter name with its instance count to the JUCE logger. */
    static void logLivingParameters();

protected:
    const juce::String m_sName;
    juce::String m_sDescription;
    juce::String m_sLongDescription;
    bool m_bTransient = false;
    ParameterChangeListenerList m_asyncListeners;
    ParameterChangeListenerList m_syncListeners;
    std::atomic<int> m_iListenerCount{0};
    // Holds one counted reference; swapped atomically, as values read it on any thread.
    std::atomic<kxoControllableAPI::ChangeListenerStrategy*> m_pUpdateStrategy{nullptr};
    kxoControllableAPI::AutomationHandlePtr m_automationHandle;
    std::atomic<bool> m_bAsyncInformPending{false};

    static juce::StringArray m_asLivingParameterNames;
    // Parameters may be made on several threads (never the audio thread).
    static juce::CriticalSection m_livingNamesLock;
    static std::atomic<int> m_iInstanceCounter;

    JUCE_DECLARE_NON_COPYABLE(AbstractParameter)
};
} // namespace kxoControllableLib
