// Keys through the application's filter, typed with QTest into an offscreen window.
#include "app/KeyMonitor.h"

#include "control/ControlAction.h"
#include "control/ControlFixture.h"
#include "core/StationDefaults.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Puts a KeyMonitor on the application and a small window with a button, a text field and a
// password field under it. Tests start with the button focused, where a key is not text input.
class KeyMonitorTest : public ControlTest {
protected:
    KeyMonitorTest()
    {
        // A filter on the application object sees each event before the widget it is meant for.
        QApplication::instance()->installEventFilter(&keys);
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton("Button", &window);
        button->setFocusPolicy(Qt::StrongFocus);
        edit = new QLineEdit(&window);
        password = new QLineEdit(&window);
        password->setEchoMode(QLineEdit::Password);
        layout->addWidget(button);
        layout->addWidget(edit);
        layout->addWidget(password);
        window.resize(300, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        window.activateWindow();
        // hasFocus() is true only inside the active window, so focus() would time out without this
        // wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        focus(button);
    }

    void focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }));
    }

    void learnKey(const QString& id) { surface->setLearning(ControlSurface::LearnTarget::key(id)); }

    // Bound while the fixture is being constructed, so the base class must have made the surface
    // in its own constructor. The window is declared later and therefore goes first, with the
    // filter still alive.
    KeyMonitor keys{*surface};
    QWidget window;
    QPushButton* button = nullptr;
    QLineEdit* edit = nullptr;
    QLineEdit* password = nullptr;
};

} // namespace

TEST_F(KeyMonitorTest, LearningTakesTheKeyFromAnotherActionAndRunsNothing)
{
    bindKey("page.1", Qt::Key_F5);
    learnKey("page.3");
    // A modifier pressed on its own only begins a combination.
    QTest::keyPress(button, Qt::Key_Control, Qt::ControlModifier);
    // Learning must still be armed after Ctrl alone, or no combination could ever be learned.
    QTest::keyRelease(button, Qt::Key_Control);
    ASSERT_TRUE(surface->learning());

    QTest::keyClick(button, Qt::Key_F5);
    EXPECT_FALSE(surface->learning());
    EXPECT_FALSE(surface->map().keys.contains("page.1"));
    EXPECT_EQ(surface->map().keys.at("page.3"), (KeyBinding{Qt::Key_F5, {}, "F5"}));
    // The learned press only moves F5 from page.1 to page.3. The next press runs it, and the page
    // reads 2 because pages are stored from zero.
    EXPECT_EQ(settings::cartPage.read(), 0);

    QTest::keyClick(button, Qt::Key_F5);
    EXPECT_EQ(settings::cartPage.read(), 2);
}

TEST_F(KeyMonitorTest, EscapeCancelsLearningButShiftEscapeIsLearned)
{
    learnKey("stop");
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_FALSE(surface->learning());
    EXPECT_TRUE(surface->map().keys.empty());

    learnKey("stop");
    // Only a bare Escape cancels; with a modifier it is a key like others and gets bound.
    QTest::keyClick(button, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_FALSE(surface->learning());
    EXPECT_EQ(surface->map().keys.at("stop").label, "Shift+Esc");
}

TEST_F(KeyMonitorTest, TypedRepeatedAndFaderKeysPassOn)
{
    bindKey("page.3", Qt::Key_A);
    bindKey("fader.master", Qt::Key_F6);
    int shortcutFired = 0;
    QShortcut shortcut(QKeySequence(Qt::Key_F6), &window);
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++shortcutFired; });

    focus(edit);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->text(), "a");
    EXPECT_EQ(settings::cartPage.read(), 0);

    focus(button);
    // The last argument marks the event as an auto-repeat, which keyClick() does not produce. A
    // held key must not run its action again and again.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
    QApplication::sendEvent(button, &repeat);
    EXPECT_EQ(settings::cartPage.read(), 0);

    QTest::keyClick(button, Qt::Key_F6);
    EXPECT_EQ(shortcutFired, 1) << "a key bound to a fader goes on to the window";
    EXPECT_EQ(engine->mixer().gainDB(MixerChannel::master), 0);

    // The same key now works from the button, which shows that the refusals above came from the
    // text focus and the repeat, not from a missing binding.
    QTest::keyClick(button, Qt::Key_A);
    EXPECT_EQ(settings::cartPage.read(), 2);

    // With the keyboard off, bindings rest; learning still works.
    surface->setKeyboardOn(false);
    // Back to page 0, so that a binding that still ran would show up as 2.
    settings::cartPage.write(0);
    QTest::keyClick(button, Qt::Key_A);
    EXPECT_EQ(settings::cartPage.read(), 0);
    learnKey("page.4");
    QTest::keyClick(button, Qt::Key_B);
    EXPECT_EQ(surface->map().keys.at("page.4").keyCode, Qt::Key_B);
}

TEST_F(KeyMonitorTest, ALearnedKeyBeatsAShortcutOnTheSameKeysAndFiresOnce)
{
    int shortcutFired = 0;
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), &window);
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++shortcutFired; });
    // Proves that the shortcut works before anything is learned; otherwise the unchanged count of
    // 1 further down would mean nothing.
    QTest::keyClick(button, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(shortcutFired, 1);

    learnKey("auto");
    QTest::keyClick(button, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(surface->map().keys.at("auto").label, "Ctrl+Shift+M");
    // Qt offers a key as a ShortcutOverride event before it sends the KeyPress, so the filter can
    // meet one press twice. A single mode change shows that the action ran once.
    QSignalSpy modes(engine.get(), &PlayoutEngine::modeChanged);
    QTest::keyClick(button, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(modes.count(), 1);
    EXPECT_EQ(shortcutFired, 1);
    // Bindings match the modifiers exactly.
    QTest::keyClick(button, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(modes.count(), 1);
}

TEST_F(KeyMonitorTest, APasswordIsNeverLearned)
{
    focus(password);
    learnKey("play");
    // The key reaches the field as typed text, and learning stays armed for a key pressed
    // elsewhere.
    QTest::keyClick(password, Qt::Key_S);
    EXPECT_EQ(password->text(), "s");
    EXPECT_TRUE(surface->learning());
    EXPECT_TRUE(surface->map().keys.empty());
}

TEST_F(KeyMonitorTest, SharedKeysRunTheFirstActionInOrder)
{
    // Both pads are loaded, so cart 0 staying silent on F1 cannot be blamed on an empty pad. The
    // mic binding survives loading the default keys and wins F1, while F2 plays cart 1 as usual.
    loadPad(0);
    loadPad(1);
    bindKey("mic", Qt::Key_F1);
    surface->loadDefaultKeys();
    QTest::keyClick(button, Qt::Key_F1);
    settle();
    EXPECT_TRUE(live->onAir());
    EXPECT_FALSE(carts->cart(0).isPlaying);

    QTest::keyClick(button, Qt::Key_F2);
    EXPECT_TRUE(carts->cart(1).isPlaying);
}

TEST_F(KeyMonitorTest, TellsTheFocusedEditorsApart)
{
    using Focus = ControlSurface::KeyFocus;
    auto* layout = static_cast<QVBoxLayout*>(window.layout());
    auto* editableCombo = new QComboBox(&window);
    editableCombo->setEditable(true);
    auto* pickerCombo = new QComboBox(&window);
    // Editable combo boxes and spin boxes hold the focus themselves on behalf of their inner
    // field, so the monitor cannot rely on finding a QLineEdit. Whether a combo box counts as text
    // depends on its being editable.
    const std::pair<QWidget*, Focus> cases[] = {
        {button, Focus::other},
        {edit, Focus::text},
        {password, Focus::password},
        {new QTextEdit(&window), Focus::text},
        {new QPlainTextEdit(&window), Focus::text},
        {new QSpinBox(&window), Focus::text},
        {editableCombo, Focus::text},
        {pickerCombo, Focus::other},
    };
    for (const auto& [widget, expected] : cases) {
        layout->addWidget(widget);
        widget->setFocusPolicy(Qt::StrongFocus);
        // Children added to a window that is already showing stay hidden until shown, and a hidden
        // widget cannot take the focus.
        widget->show();
    }
    for (const auto& [widget, expected] : cases) {
        SCOPED_TRACE(widget->metaObject()->className());
        focus(widget);
        EXPECT_EQ(KeyMonitor::currentFocus(), expected);
    }
}
