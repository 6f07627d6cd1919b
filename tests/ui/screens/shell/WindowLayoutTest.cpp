#include "ScreenStation.h"
#include "Screenshots.h"
#include "WindowWalk.h"
#include "carts/CartBank.h"
#include "library/LibraryStore.h"
#include "starter/DemoStation.h"
#include "streaming/StreamingHub.h"
#include "support/TestSignals.h"
#include "ui/screens/ContentView.h"
#include "ui/screens/onair/CartButton.h"
#include "ui/toolkit/ChannelStrip.h"
#include "ui/toolkit/RackTabBar.h"
#include "ui/toolkit/RackTheme.h"
#include "voice/MicRecorder.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

/// Text measured in whole points may come out a point wider than the style's own rounding.
constexpr int kRounding = 1;

/// The label without its mnemonic marks, as it is drawn.
QString drawnText(QString text)
{
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

/// Why the widget's label does not show whole, or nothing when it does.
QString cutLabel(QWidget& widget)
{
    if (auto* pad = qobject_cast<CartButton*>(&widget)) {
        if (!pad->nameFits())
            return QStringLiteral("the pad's name is cut short");
        return {};
    }
    if (auto* strip = qobject_cast<ChannelStrip*>(&widget)) {
        if (!strip->nameFits())
            return QStringLiteral("the strip's name plate is cut short");
        return {};
    }
    if (auto* picker = qobject_cast<QComboBox*>(&widget)) {
        // The room the style really draws the choice in, beside its arrow and inside its
        // frame and padding: what the picker asks for can be more than it is given.
        QStyleOptionComboBox option;
        option.initFrom(picker);
        option.editable = picker->isEditable();
        option.currentText = picker->currentText();
        option.frame = picker->hasFrame();
        int room = picker->style()
                       ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker)
                       .width();
        if (!picker->itemIcon(picker->currentIndex()).isNull())
            room -= picker->iconSize().width() + 4;
        // The advance as drawn, unrounded: the style clips the choice at the field's edge.
        const qreal needed = QFontMetricsF(picker->font()).horizontalAdvance(picker->currentText());
        if (needed > room)
            return QStringLiteral("has %1 of the %2 points its choice needs")
                .arg(room)
                .arg(needed, 0, 'f', 1);
        return {};
    }
    auto* button = qobject_cast<QAbstractButton*>(&widget);
    if (!button || button->text().isEmpty())
        return {};
    const QString text = drawnText(button->text());
    int room = 0;
    if (qobject_cast<QPushButton*>(button) || qobject_cast<QCheckBox*>(button) ||
        qobject_cast<QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const bool check = !qobject_cast<QPushButton*>(button);
        room = button->style()
                   ->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents,
                                    &option, button)
                   .width();
        if (!button->icon().isNull())
            room -= button->iconSize().width() + 4;
    } else if (!qobject_cast<QToolButton*>(button)) {
        // A key that paints itself says in its smallest size what its label needs.
        const QSize needed = button->minimumSizeHint();
        if (button->width() < needed.width() || button->height() < needed.height())
            return QStringLiteral("is %1 × %2 where its label needs %3 × %4")
                .arg(button->width())
                .arg(button->height())
                .arg(needed.width())
                .arg(needed.height());
        return {};
    } else {
        room = button->contentsRect().width();
    }
    const int needed = button->fontMetrics().horizontalAdvance(text);
    if (needed > room + kRounding)
        return QStringLiteral("has %1 of the %2 points its label needs").arg(room).arg(needed);
    return {};
}

/// Why assistive technology cannot tell the widget apart or work it, or nothing when it can:
/// it needs a name, its visible text where it shows one, and a key a press action.
QString unreachable(QWidget& widget)
{
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&widget);
    if (!access)
        return QStringLiteral("is not exposed to assistive technology");
    // The strip is named by its tabs, which the walk presses through their own actions; a
    // table's header is read as its columns' headings.
    if (qobject_cast<RackTabBar*>(&widget) || qobject_cast<QHeaderView*>(&widget))
        return {};
    const QString name = access->text(QAccessible::Name).trimmed();
    if (name.isEmpty())
        return QStringLiteral("has no accessible name");
    auto* button = qobject_cast<QAbstractButton*>(&widget);
    if (!button)
        return {};
    if (const QString text = drawnText(button->text()).trimmed(); !text.isEmpty() && name != text)
        return QStringLiteral("is named '%1' where it reads '%2'").arg(name, text);
    const QAccessibleActionInterface* actions = access->actionInterface();
    const QStringList names = actions ? actions->actionNames() : QStringList();
    if (button->isEnabled() && !names.contains(QAccessibleActionInterface::pressAction()) &&
        !names.contains(QAccessibleActionInterface::toggleAction()) &&
        !names.contains(QAccessibleActionInterface::showMenuAction()))
        return QStringLiteral("offers no press action");
    return {};
}

/// What assistive technology misses on the screen, one line per widget; the widgets a list
/// shows in its rows too, which a screen reader reaches as it reaches the rest.
QStringList accessibilityFaults(const test::WalkedScreen& screen)
{
    QStringList faults;
    for (QWidget* w : test::visibleInteractiveWidgets(*screen.root, test::ListRows::include))
        if (const QString fault = unreachable(*w); !fault.isEmpty())
            faults << test::describe(*w) + QLatin1Char(' ') + fault;
    return faults;
}

/// Lines and plates that are no key but that the operator must read whole.
bool mustShowWhole(const QWidget& widget)
{
    return widget.objectName() == QLatin1String("liveMicStatus") ||
           qobject_cast<const ChannelStrip*>(&widget);
}

/// What is wrong with the screen's layout, one line per fault.
QStringList layoutFaults(const test::WalkedScreen& screen)
{
    QStringList faults;
    const QRect window = screen.root->rect();
    QList<QWidget*> widgets = test::visibleInteractiveWidgets(*screen.root, test::ListRows::skip);
    for (QWidget* w : screen.root->findChildren<QWidget*>())
        if (w->isVisibleTo(screen.root) && mustShowWhole(*w))
            widgets << w;

    QHash<QWidget*, QRect> shown;
    for (QWidget* w : widgets) {
        test::scrollIntoView(*w);
        const QRect rect(w->mapTo(screen.root, QPoint()), w->size());
        const QRect visible = test::visibleRectInWindow(*w);
        shown[w] = visible;
        if (!window.contains(rect))
            faults << test::describe(*w) + QStringLiteral(" reaches out of the window");
        else if (visible != rect) {
            faults << test::describe(*w) + QStringLiteral(" shows %1 × %2 of its %3 × %4")
                                               .arg(visible.width())
                                               .arg(visible.height())
                                               .arg(rect.width())
                                               .arg(rect.height());
        }
        if (const QString cut = cutLabel(*w); !cut.isEmpty())
            faults << test::describe(*w) + QLatin1Char(' ') + cut;
    }
    // Overlaps are judged where everything stands unscrolled, as the screen opens.
    for (QScrollArea* pane : screen.root->findChildren<QScrollArea*>()) {
        pane->verticalScrollBar()->setValue(0);
        pane->horizontalScrollBar()->setValue(0);
    }
    QApplication::processEvents();
    for (QWidget* w : widgets)
        shown[w] = test::visibleRectInWindow(*w);
    for (int i = 0; i < widgets.size(); ++i)
        for (int j = i + 1; j < widgets.size(); ++j) {
            QWidget* a = widgets[i];
            QWidget* b = widgets[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect both = shown[a] & shown[b];
            if (!both.isEmpty())
                faults << test::describe(*a) + QStringLiteral(" and ") + test::describe(*b) +
                              QStringLiteral(" overlap by %1 × %2").arg(both.width()).arg(both.height());
        }
    // A pane that must be scrolled sideways hides part of every row it holds; the weekly
    // schedule's grid is the one meant to scroll both ways once its days reach their
    // narrowest. A sideways bar with nothing to scroll only takes a row of the pane.
    for (QScrollBar* bar : screen.root->findChildren<QScrollBar*>()) {
        if (bar->orientation() != Qt::Horizontal || !bar->isVisibleTo(screen.root))
            continue;
        QWidget* pane = bar->parentWidget()->parentWidget();
        if (bar->maximum() == 0)
            faults << test::describe(*pane) +
                          QStringLiteral(" shows a sideways scroll bar with nothing to scroll");
        else if (pane->objectName() != QLatin1String("scheduleArea"))
            faults << test::describe(*pane) + QStringLiteral(" scrolls sideways");
    }
    return faults;
}

/// A station with something in every screen: tracks, a clock of three slots on air this
/// hour, named pads on the shown cart page, a stream server.
class WindowLayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The program's own look, whose style sheet sizes the pickers and fields.
        RackTheme::apply(*qApp);
        LibraryStore& library = station.stores().library;
        const std::optional<int64_t> music = library.addCategory(QStringLiteral("Music"), std::nullopt);
        ASSERT_TRUE(music);
        library.addCategory(QStringLiteral("Current hits"), music);
        for (int i = 0; i < 6; ++i)
            station.addTrack(QStringLiteral("Track %1").arg(i), QStringLiteral("Artist %1").arg(i), 120);
        ClockSlot rotation;
        rotation.kind = SlotKind::rotation;
        rotation.categoryID = music;
        ClockSlot hard;
        hard.hardStart = 0;
        station.scheduleClock(QStringLiteral("Music Hour"), {hard, rotation, ClockSlot{}});
        // The demo's pads, whose names the operator tells apart on the wall.
        const Track sting = station.addTrack(QStringLiteral("Sting"), QString(), 2);
        const char* names[] = {"Demo Radio ID 1",  "Demo Radio ID 2", "Demo Radio ID 3", "Jingle - Bright",
                               "Jingle - Morning", "Sweeper - Rise",  "Sweeper - Whoosh"};
        CartBank& carts = station.stores().carts;
        for (int slot = 0; slot < int(std::size(names)); ++slot) {
            ASSERT_TRUE(carts.assign(slot, sting.path));
            carts.setName(slot, QString::fromLatin1(names[slot]));
        }
        station.stores().streaming.addServer();
        // A take ready in the studio, with its keys to file, load or drop it.
        const QString take = MicRecorder::folder() + QStringLiteral("/Take.wav");
        ASSERT_TRUE(test::writeWav(take, {test::signals::sine(300, 1, 44100)}, 44100));
        station.stores().recorder.setFinished(take);
    }

    void open(const test::WindowSize& size)
    {
        station.stores().demoStation.setShowWelcome(size.banner);
        view = std::make_unique<ContentView>(station.stores());
        view->resize(size.size);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    test::ScreenStation station;
    std::unique_ptr<ContentView> view;
};

TEST_F(WindowLayoutTest, EveryScreenFitsReadsAndWorksAtTheWindowsOwnSizes)
{
    for (const test::WindowSize& size : test::operatorWindowSizes()) {
        SCOPED_TRACE(size.name.toStdString());
        open(size);
        test::walkWindow(*view, [&](const test::WalkedScreen& screen) {
            for (const QStringList& faults : {layoutFaults(screen), accessibilityFaults(screen)})
                EXPECT_TRUE(faults.isEmpty()) << size.name.toStdString() << ", " << screen.name.toStdString()
                                              << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
            test::saveScreenshot(*screen.root, QStringLiteral("window-%1-%2")
                                                   .arg(size.name, screen.name)
                                                   .replace(QStringLiteral(" ▸ "), QStringLiteral("-"))
                                                   .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                   .toLower());
        });
        view.reset();
    }
}

} // namespace
} // namespace quorvane
