/*
 * Drives the prompt sheet, list header, badge and file pickers as a user or layout would, and
 * checks what comes back from them. Prompt tests open a sheet over a small host window, send keys
 * or clicks, and read the answers that its callback collected. Header and badge tests compute
 * geometry and fonts without showing a window. File picker calls block until their dialog closes,
 * so the action that closes each dialog has to be queued before the call.
 */
#include "Screenshots.h"

#include "support/TempStation.h"
#include "ui/toolkit/FileDialogPickers.h"
#include "ui/toolkit/ListHeader.h"
#include "ui/toolkit/PromptSheet.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackBadge.h"
#include "ui/toolkit/RackFonts.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

class DialogsTest : public ::testing::Test {
protected:
    // The skin is global and one test here switches it, so it is reset on both sides of each test
    // to keep order from mattering.
    void SetUp() override { test::resetSkin(); }
    void TearDown() override { test::resetSkin(); }

    // The window owns the sheet as its parent, so the raw pointer is valid just as long as the
    // window is.
    struct Prompt {
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        QStringList answers;
        PromptSheet* sheet = nullptr;
    };
    std::unique_ptr<Prompt> prompt(const QString& text)
    {
        // The struct lives on the heap because the sheet's callback keeps the address of its
        // answers, which must stay put when the helper returns.
        auto p = std::make_unique<Prompt>();
        p->window->resize(500, 300);
        p->window->show();
        p->sheet = new PromptSheet(
            QStringLiteral("Rename pad"), QStringLiteral("Rename"), text,
            [answers = &p->answers](const QString& a) { answers->append(a); }, p->window.get());
        p->sheet->open();
        // EXPECT rather than ASSERT: the ASSERT macros use a bare return, which does not compile
        // in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(p->sheet));
        return p;
    }

    test::TempStation station;
};

TEST_F(DialogsTest, PromptPassesTheTrimmedAnswerOnReturn)
{
    auto p = prompt(QStringLiteral("  Top of Hour ID \n"));
    EXPECT_TRUE(p->sheet->confirmButton()->isEnabled());
    EXPECT_EQ(p->sheet->windowModality(), Qt::WindowModal);
    test::saveScreenshot(*p->sheet, QStringLiteral("prompt-sheet"));
    QTest::keyClick(p->sheet->field(), Qt::Key_Return);
    EXPECT_EQ(p->answers, QStringList{QStringLiteral("Top of Hour ID")});
    EXPECT_FALSE(p->sheet->isVisible());
}

TEST_F(DialogsTest, PromptKeepsBlankAnswersAndEscapeCancels)
{
    // Spaces, a newline and a tab trim to nothing, so this counts as blank although the text has
    // characters.
    auto p = prompt(QStringLiteral(" \n\t "));
    EXPECT_FALSE(p->sheet->confirmButton()->isEnabled());
    QTest::keyClick(p->sheet->field(), Qt::Key_Return);
    EXPECT_TRUE(p->sheet->isVisible());
    EXPECT_TRUE(p->answers.isEmpty());

    // The field now holds a valid answer, so an empty list after Escape proves that cancelling
    // drops it.
    p->sheet->field()->setText(QStringLiteral("Liner"));
    EXPECT_TRUE(p->sheet->confirmButton()->isEnabled());
    QTest::keyClick(p->sheet->field(), Qt::Key_Escape);
    EXPECT_FALSE(p->sheet->isVisible());
    EXPECT_TRUE(p->answers.isEmpty());

    auto q = prompt(QStringLiteral("Jingle"));
    QTest::mouseClick(q->sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(q->sheet->isVisible());
    EXPECT_TRUE(q->answers.isEmpty());
}

TEST_F(DialogsTest, HeaderAlignsOnlyAFixedLastColumnTrailing)
{
    // An empty width marks a flexible column; trailing holds the expected result for each column,
    // in the same order.
    struct Case {
        const char* name;
        QVector<ListHeader::Column> columns;
        QVector<bool> trailing;
    };
    // The "equal titles" case has two identical columns yet expects just the second to be
    // trailing, so the choice must rest on position, not on title or width.
    const Case cases[] = {
        {"queue",
         {{"", 18}, {"TITLE", {}}, {"TYPE", 60}, {"IN", 50}, {"LENGTH", 56}},
         {false, false, false, false, true}},
        {"flexible last", {{"TIME", 50}, {"TITLE", {}}}, {false, false}},
        {"one fixed", {{"LENGTH", 60}}, {true}},
        {"equal titles", {{"A", 40}, {"A", 40}}, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListHeader header(c.columns);
        header.resize(600, header.sizeHint().height());
        const auto aligns = header.alignments();
        const auto rects = header.columnRects();
        // Stops here on a mismatch, because the loop indexes both lists by the same counter.
        ASSERT_EQ(aligns.size(), c.trailing.size());
        for (int i = 0; i < aligns.size(); ++i) {
            EXPECT_EQ(bool(aligns[i] & Qt::AlignRight), c.trailing[i]) << i;
            if (c.columns[i].width) {
                EXPECT_EQ(rects[i].width(), *c.columns[i].width);
            }
        }
    }
    // The flexible column takes what the fixed ones leave: 600 − 32 padding − 40 spacing − 184.
    ListHeader queue(cases[0].columns);
    queue.resize(600, 20);
    // The fixed columns add up to 18 + 60 + 50 + 56 = 184 and the four gaps take 10 each, which
    // leaves 344.
    EXPECT_EQ(queue.columnRects()[1].width(), 600 - 32 - 40 - 184);
    EXPECT_EQ(queue.columnRects()[4].right(), 600 - 16);
}

TEST_F(DialogsTest, HeaderAndBadgeUseTheLabelFont)
{
    for (StationSkin skin : {StationSkin::rack, StationSkin::graphite}) {
        Rack::setSkin(skin);
        const bool mono = skin == StationSkin::rack;
        ListHeader header({{QStringLiteral("TITLE"), {}}});
        RackBadge badge(QStringLiteral("JINGLE"), Rack::current().violet);
        for (const QFont& font : {header.font(), badge.font()}) {
            EXPECT_EQ(font.family(),
                      mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
            EXPECT_EQ(font.pointSizeF(), RackFonts::label(9, QFont::Bold).pointSizeF());
        }
        // The same nominal size 9 comes out as 9.5 in the proportional font of the graphite skin.
        EXPECT_EQ(RackFonts::labelSize(9), mono ? 9 : 9.5);
    }
    // An empty badge is still a small box of its insets.
    const QSizeF empty = RackBadge::naturalSize(QString());
    EXPECT_EQ(empty.width(), 12);
    EXPECT_GT(empty.height(), 4);
}

TEST_F(DialogsTest, FileDialogPickersReturnNothingOnCancelAndOneFileWhenAsked)
{
    const QString song = station.path(QStringLiteral("song.wav"));
    {
        // The block ends the file's life, which flushes and closes it before a dialog is asked to
        // select it.
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }
    FileDialogPickers pickers;
    // Queues an action for a dialog that is not open yet. The zero timer fires inside the dialog's
    // own event loop, then polls up to five seconds for the modal widget. On a timeout the macro
    // returns from the lambda, so the action is not run on a null dialog.
    const auto whenOpen = [](std::function<void(QFileDialog&)> act) {
        QTimer::singleShot(0, [act] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()), 5000);
            act(*qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
        });
    };
    // The folder chooser says what the folders are for: a watch is no import.
    const struct {
        Pickers::FolderUse use;
        QString title, key;
    } uses[] = {
        {Pickers::FolderUse::import, "Choose one or more folders to import (Ctrl-click for several)",
         "Import"},
        {Pickers::FolderUse::watch,
         "Choose one or more folders to watch for new music (Ctrl-click for several)", "Watch"},
    };
    for (const auto& use : uses) {
        SCOPED_TRACE(use.key.toStdString());
        QString title, key;
        // Capturing locals by reference works because the picker call below returns after the
        // dialog has closed.
        whenOpen([&title, &key](QFileDialog& d) {
            title = d.windowTitle();
            key = d.labelText(QFileDialog::Accept);
            d.reject();
        });
        EXPECT_TRUE(pickers.folders(use.use).isEmpty());
        EXPECT_EQ(title, use.title);
        EXPECT_EQ(key, use.key);
    }
    whenOpen([](QFileDialog& d) { d.reject(); });
    EXPECT_EQ(pickers.folder(), std::nullopt);
    QString message;
    whenOpen([&message](QFileDialog& d) {
        message = d.windowTitle();
        d.reject();
    });
    EXPECT_EQ(pickers.saveTextFile(QStringLiteral("week.txt")), std::nullopt);
    EXPECT_EQ(message, QStringLiteral("Save schedule as text"));

    whenOpen([song](QFileDialog& d) {
        d.selectFile(song);
        // QFileDialog makes accept protected, while QDialog has it public; the call is virtual, so
        // the file dialog's own version still runs.
        static_cast<QDialog&>(d).accept();
    });
    EXPECT_EQ(pickers.audioFiles(false), QStringList{song});
}

} // namespace
} // namespace quorvane
