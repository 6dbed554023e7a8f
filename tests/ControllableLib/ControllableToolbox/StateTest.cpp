// Saving, loading and showing a controllable's state. The file choosers
// themselves are left out (they wait for a user); the steps behind them are
// driven directly, and the message boxes are observed.
#include "ToolboxTestSupport.h"

#include <cstring>

namespace toolboxtest
{
namespace
{
/** Refuses negative values, so that applying a state can fail half-way. */
class NoNegatives : public ValueModifierImpl
{
public:
    using ValueModifierImpl::modifyOnSet;
    // The using declaration above keeps the base's other modifyOnSet overloads visible beside this
    // override. Every input is copied to the output unchanged, and a negative input returns 42, a
    // non-zero code that the tests treat as the parameter refusing the value.
    int modifyOnSet(ParameterValue*, const double& in, double* out) override
    {
        *out = in;
        return in < 0.0 ? 42 : 0;
    }
};

/** Records the message boxes instead of showing them. */
template <typename Listener>
class Recording : public Listener
{
public:
    using Listener::Listener;
    // One entry is added to each array per warning, so titles[i] and messages[i] belong to the
    // same box.
    juce::StringArray titles, messages;

protected:
    // This override stands in for showing the box, so tests can count the warnings and compare
    // their text without a modal window.
    void showWarning(const juce::String& title, const juce::String& message) override
    {
        titles.add(title);
        messages.add(message);
    }
};

/** Every value of every saved (non-transient) parameter, exactly (doubles by
    their bits). */
juce::String snapshot(Controllable& controllable)
{
    // Undefined values print as "<undefined>", strings and other types as their text, and float
    // values as the hex of their 64-bit pattern.
    auto text = [](ParameterValue& v) -> juce::String
    {
        if (v.isUndefined())
            return "<undefined>";
        if (v.getParameter()->getType()->isFloat())
        {
            const double x = v.getFloat();
            juce::uint64 bits;
            // memcpy copies the double's bytes into an integer without a type-punning cast, so two
            // values are equal here only when every bit matches; 0.1 + 0.2 and 0.3, for example,
            // differ.
            std::memcpy(&bits, &x, sizeof bits);
            return juce::String::toHexString((juce::int64)bits);
        }
        return v.getString();
    };
    juce::String result;
    for (auto* p : controllable.getParameters())
    {
        if (p->isTransient())
            continue;
        // Each parameter gives one line, "name=value", followed by "|entry" for each item in its
        // value list.
        result << p->getName() << "=" << text(*p->getValue());
        for (auto* entry : p->getValueList()->asArray())
            result << "|" << text(*entry);
        result << "\n";
    }
    return result;
}

// SetUp builds parameters whose values are hard to write and read back: 0.1 + 0.2, a tiny negative
// double with seventeen digits, the smallest 32-bit int, and text with quotes, tag characters, an
// ampersand, a line break and a non-ASCII character given as UTF-8 bytes. It also adds undefined
// values and entries, an empty string entry, a transient parameter and one whose modifier refuses
// negatives.
class State : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        add(ParameterType::FLOAT.get(), "gain")->getValue()->setFloat(0.1 + 0.2);
        add(ParameterType::FLOAT.get(), "tiny")->getValue()->setFloat(-1.2345678901234567e-300);
        // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in
        // an int.
        add(ParameterType::INT.get(), "steps")->getValue()->setInt(-2147483647 - 1);
        add(ParameterType::BOOL.get(), "enabled")->getValue()->setBool(true);
        add(ParameterType::STRING.get(), "title")
            ->getValue()
            ->setString(juce::CharPointer_UTF8("a \"quoted\" <tag> & 'x'\nsecond line \xc3\xbc"));
        add(ParameterType::FLOAT.get(), "unset")->getValue()->setUndefined();
        auto* levels = add(ParameterType::MULTI_FLOAT.get(), "levels");
        levels->getValue()->setFloat(1.0 / 3.0);
        for (double x : {0.25, 1e-17, 3.141592653589793})
            levels->getValueList()->addFloat(x);
        levels->getValueList()->addValue()->setUndefined();
        auto* names = add(ParameterType::MULTI_STRING.get(), "names");
        names->getValueList()->addString("one");
        names->getValueList()->addString("");
        auto* counts = add(ParameterType::MULTI_INT.get(), "counts");
        counts->getValueList()->addInt(7);
        auto* flags = add(ParameterType::MULTI_BOOL.get(), "flags");
        flags->getValueList()->addBool(false);
        flags->getValueList()->addBool(true);
        // The third argument makes "derived" transient, so it is left out of both the snapshot and
        // the saved text.
        add(ParameterType::FLOAT.get(), "derived", true)->getValue()->setFloat(9.0);
        picky = add(ParameterType::FLOAT.get(), "picky");
        picky->setModifier(new NoNegatives());
        picky->getValue()->setFloat(2.0);
        // The serializer is created last, after every parameter it will save exists.
        serializer = new ControllableStateSerializer(controllable.get());
    }

    // Every parameter gets a new value and an empty list, so that a load has something to restore.
    // The transient "derived" changes too, to 5.0, and keeps that value after a load.
    void changeEverything()
    {
        for (auto* p : controllable->getParameters())
        {
            if (p->getType()->isBool())
                p->getValue()->setBool(!p->getValue()->getBool());
            else if (p->getType()->isString())
                p->getValue()->setString("changed");
            else
                p->getValue()->setFloat(5.0);
            p->getValueList()->removeAllValues();
        }
    }

    void TearDown() override
    {
        dir.deleteRecursively();
        // The serializer is released before the base fixture tears down.
        serializer = nullptr;
        ToolboxTest::TearDown();
    }

    juce::File writeFile(const juce::String& name, const juce::String& text)
    {
        auto file = dir.getChildFile(name);
        file.replaceWithText(text);
        return file;
    }

    // getNonexistentChildFile picks a name that does not exist yet, and false appends any number
    // without brackets. Each fixture instance creates its own folder, and TearDown deletes it.
    juce::File dir = []
    {
        auto d = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("toolbox-state", "", false);
        d.createDirectory();
        return d;
    }();
    ParameterDef* picky = nullptr;
    ControllableStateSerializerPtr serializer;
};

TEST_F(State, SaveThenLoadRestoresTheControllableExactly)
{
    const auto before = snapshot(*controllable);
    // An empty juce::File is given as the default file, since the tests call saveTo and loadFrom
    // with explicit paths.
    Recording<SaveStateModalDialogButtonListener> save(serializer.get(), juce::File());
    Recording<LoadStateModalDialogButtonListener> load(serializer.get(), juce::File());
    const auto file = dir.getChildFile("state.xml");
    // saveTo returns 0 on success.
    ASSERT_EQ(0, save.saveTo(file));

    changeEverything();
    ASSERT_NE(before, snapshot(*controllable));
    CountingListener gainListener;
    auto* gain = controllable->getParameter("gain");
    gain->addChangeListener(&gainListener, false);
    // getLastError is printed only when the assertion fails.
    ASSERT_EQ(0, load.loadFrom(file)) << serializer->getLastError();
    gain->removeChangeListener(&gainListener, false);

    EXPECT_EQ(before, snapshot(*controllable));
    // gain goes from 5.0 back to 0.1 + 0.2 with a single change notification, even though its list
    // is rebuilt too.
    EXPECT_EQ(1, gainListener.calls);                                                     // announced once
    EXPECT_DOUBLE_EQ(5.0, controllable->getParameter("derived")->getValue()->getFloat()); // not in the file
    EXPECT_TRUE(save.titles.isEmpty());
    EXPECT_TRUE(load.titles.isEmpty());
}

TEST_F(State, TextUsesTheFixedElementAndAttributeNames)
{
    // The root is "state", with one "c" element per controllable carrying "prefix", one "p" per
    // parameter with "name" and "value", and one "v" per list entry.
    auto xml = juce::parseXML(serializer->getStateAsText());
    ASSERT_NE(nullptr, xml);
    EXPECT_TRUE(xml->hasTagName("state"));
    auto* c = xml->getChildByName("c");
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(c->hasAttribute("prefix"));
    auto* levels = c->getChildByAttribute("name", "levels");
    ASSERT_NE(nullptr, levels);
    EXPECT_TRUE(levels->hasTagName("p"));
    // The four entries of levels are 0.25, 1e-17, the pi value and an undefined entry, in that
    // order.
    EXPECT_EQ(4, levels->getNumChildElements());
    EXPECT_TRUE(levels->getChildElement(0)->hasTagName("v"));
    EXPECT_EQ(juce::String("0.25"), levels->getChildElement(0)->getStringAttribute("value"));
    EXPECT_FALSE(levels->getChildElement(3)->hasAttribute("value")); // undefined entry
    EXPECT_EQ(juce::String("true"), c->getChildByAttribute("name", "enabled")->getStringAttribute("value"));
    // An undefined value is saved as an element with no value attribute, not as an empty string.
    EXPECT_FALSE(c->getChildByAttribute("name", "unset")->hasAttribute("value"));
    EXPECT_EQ(nullptr, c->getChildByAttribute("name", "derived")); // transient views are not state
}

TEST_F(State, MalformedFilesAreReportedAndChangeNothing)
{
    // good repeats the opening of the first malformed case; the closing tags are added at the end,
    // where it has to load.
    const juce::String good = "<state><c prefix=\"\"><p name=\"gain\" value=\"0.75\"/>";
    const char* const cases[] = {
        "this is not XML",
        "<state><c prefix=\"\"><p name=\"gain\" value=\"0.75\"/>", // not closed
        "<other/>",                                                // wrong root
        "<state version=\"2\"/>",                                  // unknown attribute
        "<state><x/></state>",                                     // unknown element
        "<state><c prefix=\"elsewhere\"/></state>",                // unknown controllable
        "<state><c prefix=\"\"/><c prefix=\"\"/></state>",         // controllable twice
        "<state><c prefix=\"\"><p name=\"gain\" value=\"0.75\"/><p name=\"nope\" value=\"1\"/></c></state>",
        "<state><c prefix=\"\"><p value=\"1\"/></c></state>",                  // no name
        "<state><c prefix=\"\"><p name=\"derived\" value=\"1\"/></c></state>", // transient
        "<state><c prefix=\"\"><p name=\"gain\" value=\"0.75\"/><p name=\"gain\" value=\"1\"/></c></state>",
        "<state><c prefix=\"\"><p name=\"gain\" value=\"0.75x\"/></c></state>",
        "<state><c prefix=\"\"><p name=\"gain\" value=\"\"/></c></state>",
        "<state><c prefix=\"\"><p name=\"steps\" value=\"1.5\"/></c></state>",
        "<state><c prefix=\"\"><p name=\"steps\" value=\"2147483648\"/></c></state>",
        "<state><c prefix=\"\"><p name=\"enabled\" value=\"yes\"/></c></state>",
        "<state><c prefix=\"\"><p name=\"gain\" value=\"1\"><v value=\"1\"/></p></c></state>", // list on a
                                                                                               // scalar
        "<state><c prefix=\"\"><p name=\"levels\"><w value=\"1\"/></p></c></state>",
        "<state><c prefix=\"\"><p name=\"levels\"><v value=\"1\"><v/></v></p></c></state>",
        "<state><c prefix=\"\"><p name=\"levels\"><v value=\"one\"/></p></c></state>",
        "<state><c prefix=\"\"><p name=\"title\">text</p></c></state>",
        "<!DOCTYPE state [<!ENTITY x \"boom\">]><state><c prefix=\"\"><p name=\"title\" "
        "value=\"&x;\"/></c></state>",
        // valid as a document, but picky refuses -1 while being applied, after gain was set
        "<state><c prefix=\"\"><p name=\"gain\" value=\"0.75\"/><p name=\"picky\" value=\"-1\"/></c></state>",
    };
    const auto before = snapshot(*controllable);
    Recording<LoadStateModalDialogButtonListener> load(serializer.get(), juce::File());
    int n = 0;
    for (const char* text : cases)
    {
        SCOPED_TRACE(text);
        // Each case gets its own file, bad0.xml, bad1.xml and so on. Every case must fail with a
        // non-zero result and leave the snapshot unchanged, including the last one, where gain
        // would already be set when picky refuses.
        EXPECT_NE(0, load.loadFrom(writeFile("bad" + juce::String(n++) + ".xml", text)));
        EXPECT_EQ(before, snapshot(*controllable));
    }
    EXPECT_NE(0, load.loadFrom(dir.getChildFile("missing.xml")));
    // The missing file also shows a warning, so n is raised to match the number of recorded
    // titles.
    ++n;
    ASSERT_EQ(n, load.titles.size());
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(juce::String("Failed to restore state"), load.titles[i]);
        // Every failure gives the same title and message, whatever the fault in the file.
        EXPECT_EQ(juce::String("The file was not in the expected format"), load.messages[i]);
    }
    // The same document without its faults loads.
    EXPECT_EQ(0, load.loadFrom(writeFile("good.xml", good + "</c></state>")));
    EXPECT_DOUBLE_EQ(0.75, controllable->getParameter("gain")->getValue()->getFloat());
}

TEST_F(State, FailedSaveIsReportedWithThePath)
{
    Recording<SaveStateModalDialogButtonListener> save(serializer.get(), juce::File());
    // The parent folder does not exist, so the write fails, and the message carries the file's
    // full path.
    const auto file = dir.getChildFile("no such folder").getChildFile("state.xml");
    EXPECT_NE(0, save.saveTo(file));
    ASSERT_EQ(1, save.titles.size());
    EXPECT_EQ(juce::String("Failed to save state"), save.titles[0]);
    EXPECT_EQ("Could not write file " + file.getFullPathName(), save.messages[0]);
}

TEST_F(State, TriggersAttachToTheirButtonsWithAnExistingDefaultFile)
{
    juce::TextButton saveButton, loadButton, showButton;
    const auto missing = dir.getChildFile("missing.xml");
    auto save = ControllableStateGui::addSaveStateModalDialogTrigger(saveButton, serializer.get(), missing);
    auto load = ControllableStateGui::addLoadStateModalDialogTrigger(loadButton, serializer.get(), dir);
    auto show = ControllableStateGui::addShowStateModalDialogTrigger(showButton, serializer.get());
    // The default file given for saving does not exist, so the trigger falls back to the user's
    // home folder; the existing dir given for loading is kept.
    EXPECT_EQ(juce::File::getSpecialLocation(juce::File::userHomeDirectory), save->getDefaultFile());
    EXPECT_EQ(dir, load->getDefaultFile());
    EXPECT_EQ(serializer.get(), show->getSerializer());
}

/** True when JUCE would hand its file choosers to an external program. */
bool hasExternalFileChooser()
{
    // PATH is split on ':' and each non-empty folder is checked for a zenity or kdialog file.
    for (auto& folder :
         juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", {}))
        for (auto* program : {"zenity", "kdialog"})
            if (folder.isNotEmpty() && juce::File(folder).getChildFile(program).existsAsFile())
                return true;
    return false;
}

// A click opens the chooser through the message loop without blocking. The chooser appears as the
// modal component, named after its title, and exitModalState(0) cancels it.
TEST_F(State, ButtonsOpenFileChoosersWithTheirTitlesWithoutBlocking)
{
    if (hasExternalFileChooser())
        GTEST_SKIP() << "file choosers run as external programs here";
    juce::TextButton saveButton, loadButton;
    auto save = ControllableStateGui::addSaveStateModalDialogTrigger(saveButton, serializer.get(), dir);
    auto load = ControllableStateGui::addLoadStateModalDialogTrigger(loadButton, serializer.get(), dir);
    const std::pair<juce::Button*, juce::String> cases[] = {
        {&saveButton, "Please select the state.xml file you want to save to..."},
        {&loadButton, "Please select the state.xml file you want to load..."}};
    for (auto& [button, title] : cases)
    {
        button->triggerClick();
        ASSERT_TRUE(
            ryvtest::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
        auto* chooser = juce::Component::getCurrentlyModalComponent();
        EXPECT_EQ(title, chooser->getName());
        chooser->exitModalState(0); // cancelled: nothing is written or read
        EXPECT_TRUE(
            ryvtest::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    }
    // The folder stays empty, so cancelling wrote nothing.
    EXPECT_TRUE(dir.findChildFiles(juce::File::findFiles, false).isEmpty());
}

TEST_F(State, ShowDialogHoldsTheStateText)
{
    ShowStateModalDialogButtonListener show(serializer.get());
    // The SafePointer turns null once the window is deleted, which the final check waits for after
    // the window leaves its modal state.
    juce::Component::SafePointer<juce::DialogWindow> window = show.showState();
    ASSERT_NE(nullptr, window.getComponent());
    EXPECT_EQ(juce::String("Command Line Arguments"), window->getName());
    EXPECT_FALSE(window->isResizable());
    EXPECT_TRUE(window->isCurrentlyModal());
    auto* editor = dynamic_cast<juce::TextEditor*>(window->getContentComponent());
    ASSERT_NE(nullptr, editor);
    // The editor keeps line breaks as "\n" only.
    EXPECT_EQ(serializer->getStateAsText().replace("\r\n", "\n"), editor->getText().replace("\r\n", "\n"));
    // The whole text is selected, from 0 up to the editor's character count.
    EXPECT_EQ(juce::Range<int>(0, editor->getTotalNumChars()), editor->getHighlightedRegion());
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_TRUE(editor->isMultiLine());
    // 400 x 150, or a little more where the window's frame is not known (no
    // window manager) and the content fills the whole window.
    EXPECT_GE(editor->getWidth(), 400);
    EXPECT_GE(editor->getHeight(), 150);
    EXPECT_LE(editor->getWidth(), 420);
    EXPECT_LE(editor->getHeight(), 200);
    window->exitModalState(0);
    EXPECT_TRUE(ryvtest::pumpUntil([&] { return window == nullptr; }, 1000));
}

TEST_F(State, FailedLoadShowsAWarningBox)
{
    LoadStateModalDialogButtonListener load(serializer.get(), juce::File());
    EXPECT_NE(0, load.loadFrom(writeFile("bad.xml", "nonsense")));
    // The result of pumpUntil is not checked here; the ASSERT on the cast below fails if no alert
    // window appeared.
    ryvtest::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 1000);
    auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(nullptr, alert);
    EXPECT_EQ(juce::String("Failed to restore state"), alert->getName());
    alert->exitModalState(0);
    EXPECT_TRUE(
        ryvtest::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 1000));
}
// Values a parameter cannot hold are refused as format errors: NaN and infinities, values outside
// a parameter's range, and list entries outside the list's bounds. Anything after the root element
// other than whitespace and comments is refused too.
TEST_F(State, ValuesTheParametersCannotHoldAndTrailingContentAreRefused)
{
    // bounded spans 0.0 to 2.0 and count 1 to 10, so 2.5, -0.001, 11 and 0 lie just outside their
    // ranges.
    addFloat("bounded", 1.0, 0.0, 2.0);
    auto* count = add(ParameterType::INT.get(), "count");
    count->getMinValue()->setInt(1);
    count->getMaxValue()->setInt(10);
    count->getValue()->setInt(5);
    auto* bounds = add(ParameterType::MULTI_FLOAT.get(), "bounds");
    bounds->getMinValue()->setFloat(0.0);
    bounds->getMaxValue()->setFloat(1.0);
    const juce::String open = "<state><c prefix=\"\">", close = "</c></state>";
    const juce::String cases[] = {
        open + "<p name=\"gain\" value=\"nan\"/>" + close,
        open + "<p name=\"gain\" value=\"inf\"/>" + close,
        open + "<p name=\"gain\" value=\"-inf\"/>" + close,
        open + "<p name=\"levels\"><v value=\"nan\"/></p>" + close,
        open + "<p name=\"bounded\" value=\"2.5\"/>" + close,
        open + "<p name=\"bounded\" value=\"-0.001\"/>" + close,
        open + "<p name=\"count\" value=\"11\"/>" + close,
        open + "<p name=\"count\" value=\"0\"/>" + close,
        open + "<p name=\"bounds\"><v value=\"0.5\"/><v value=\"1.5\"/></p>" + close,
        open + "<p name=\"gain\" value=\"0.5\"/>" + close + "<state/>",
        open + "<p name=\"gain\" value=\"0.5\"/>" + close + "trailing text",
        open + "<p name=\"gain\" value=\"0.5\"/>" + close + "</c></state>",
    };
    const auto before = snapshot(*controllable);
    Recording<LoadStateModalDialogButtonListener> load(serializer.get(), juce::File());
    int n = 0;
    for (const auto& text : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_NE(0, load.loadFrom(writeFile("bad" + juce::String(n++) + ".xml", text)));
        EXPECT_EQ(before, snapshot(*controllable));
    }
    // Each refused case records exactly one warning, with the same message every time.
    ASSERT_EQ(n, load.messages.size());
    for (const auto& message : load.messages)
        EXPECT_EQ(juce::String("The file was not in the expected format"), message);

    // The limits themselves, whitespace and a comment after the document are fine.
    const juce::String good = open + "<p name=\"bounded\" value=\"2\"/><p name=\"count\" value=\"1\"/>" +
                              close + "\n  <!-- saved by hand -->\n";
    EXPECT_EQ(0, load.loadFrom(writeFile("good.xml", good))) << serializer->getLastError();
    // An exact comparison is fine here, because "2" reads back as exactly 2.0.
    EXPECT_EQ(2.0, controllable->getParameter("bounded")->getValue()->getFloat());
    EXPECT_EQ(1, controllable->getParameter("count")->getValue()->getInt());
}

// title would be set before picky refuses -1, and the whole restore is expected to be rolled back
// without notifying either the synchronous or the asynchronous listener.
TEST_F(State, ARefusedLoadAnnouncesNothing)
{
    auto* title = controllable->getParameter("title");
    CountingListener sync, async;
    title->addChangeListener(&sync, true);
    title->addChangeListener(&async, false);
    const auto before = snapshot(*controllable);

    // picky refuses -1 only when the value is set: the file itself is well-formed.
    EXPECT_NE(
        0, serializer->restoreState(juce::String("<state><c prefix=\"\"><p name=\"title\" value=\"other\"/>"
                                                 "<p name=\"picky\" value=\"-1\"/></c></state>")));
    // The pump gives asynchronous notifications the chance to arrive before they are counted.
    ryvtest::pumpFor(50);

    EXPECT_EQ(before, snapshot(*controllable));
    EXPECT_EQ(0, sync.calls) << "a file source would reopen its file";
    EXPECT_EQ(0, async.calls);
    title->removeChangeListener(&sync, true);
    title->removeChangeListener(&async, false);
}

/** Reads another parameter when called, to see the state it is announced in. */
class Observer : public ParameterChangeListener
{
public:
    // When it is called, the listener records the other parameter's value, which shows whether the
    // whole state had been applied by the time of the notification.
    void changeListenerCallback(ParameterPtr) override
    {
        ++calls;
        seen = other->getValue()->getFloat();
    }
    Parameter* other = nullptr;
    int calls = 0;
    double seen = -1.0;
};

// The chain exposes the stage's a and b through delegating parameters, and the state is restored
// through the chain. Each stage parameter must be announced once, only after both values are set,
// and the exposed parameter once as well.
TEST_F(State, ALoadThroughDelegatingParametersAnnouncesEachOnceWithEverythingApplied)
{
    // A chain exposes its stages' parameters through delegating parameters.
    juce::ReferenceCountedObjectPtr<BasicControllable> stage = new BasicControllable();
    auto* a = stage->addParameter(ParameterType::FLOAT->createParameter("a"), false);
    auto* b = stage->addParameter(ParameterType::FLOAT->createParameter("b"), false);
    juce::ReferenceCountedObjectPtr<ReferencingControllable> chain = new ReferencingControllable();
    chain->addParameter(new DelegatingParameter("a", a));
    chain->addParameter(new DelegatingParameter("b", b));
    Observer onA, onB;
    onA.other = b;
    onB.other = a;
    a->addChangeListener(&onA, true);
    b->addChangeListener(&onB, true);
    CountingListener exposed;
    chain->getParameter("a")->addChangeListener(&exposed, false);

    // The serializer is built on the chain, so the names in the state resolve through its
    // delegating parameters to the stage.
    ControllableStateSerializerPtr chainState = new ControllableStateSerializer(chain.get());
    ASSERT_EQ(0, chainState->restoreState(juce::String("<state><c prefix=\"\"><p name=\"a\" value=\"1\"/>"
                                                       "<p name=\"b\" value=\"2\"/></c></state>")))
        << chainState->getLastError();
    ryvtest::pumpFor(50);

    EXPECT_EQ(1, onA.calls);
    // Seeing 2.0 here means b was already set when a was announced; onB seeing 1.0 shows the same
    // the other way round.
    EXPECT_EQ(2.0, onA.seen) << "announced after the whole state was applied";
    EXPECT_EQ(1, onB.calls);
    EXPECT_EQ(1.0, onB.seen);
    EXPECT_EQ(1, exposed.calls);
    a->removeChangeListener(&onA, true);
    b->removeChangeListener(&onB, true);
    chain->getParameter("a")->removeChangeListener(&exposed, false);
}
} // namespace
} // namespace toolboxtest
