/*
 * Drives the streaming screen through its own widgets, found by object name, and checks what
 * arrives in the hub's config, the keyring and files on disk, or what labels and lamps show. The
 * hub belongs to the fixture's station and outlives the view, so a test can add servers before
 * open(), change the config while the view is up, or read it after the view is gone. Text input
 * follows a user's order: focus, keys, then the commit signal. Link states that take time are
 * waited for with a limit.
 */
#include "ScreenStation.h"
#include "Screenshots.h"

#include "core/Keychain.h"
#include "core/StationDefaults.h"
#include "playout/NowPlayingCenter.h"
#include "streaming/MetadataExporter.h"
#include "streaming/StreamingHub.h"
#include "support/ScriptedPickers.h"
#include "ui/screens/streaming/ExportSection.h"
#include "ui/screens/streaming/MetadataSection.h"
#include "ui/screens/streaming/NowPlayingSettingsPanel.h"
#include "ui/screens/streaming/ServerEditor.h"
#include "ui/screens/streaming/StreamingView.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/PanelColumn.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackBackground.h"
#include "ui/toolkit/RackTheme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

namespace quorvane {
namespace {

// Holds one station and at most one view over its stores. The view starts out empty, so a test can
// prepare the hub first.
class StreamingViewTest : public ::testing::Test {
protected:
    test::ScreenStation station;
    test::ScriptedPickers pickers;
    // Declared after the station and the pickers, so it is destroyed before them: a closing view
    // may still commit a field to the hub, and the hub must be alive for that.
    std::unique_ptr<StreamingView> view;
    QList<QUrl> opened;

    StreamingHub& hub() { return station.stores().streaming; }

    // Shows a new view in place of an earlier one. The new view is constructed before the old one
    // is destroyed, and widget pointers taken from the old one are invalid afterwards.
    StreamingView& open()
    {
        view = std::make_unique<StreamingView>(station.stores(), &pickers);
        view->findChild<ExportSection*>()->setOpener([this](const QUrl& url) { opened.append(url); });
        view->resize(1180, 760);
        view->show();
        return *view;
    }

    /// Types into a field and commits it as leaving the field would.
    static void typeAndCommit(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        // Selecting first makes the keys replace the old text instead of adding to it.
        field->selectAll();
        QTest::keyClicks(field, text);
        // Emitted by hand because the keys alone don't commit and the focus stays in the field.
        Q_EMIT field->editingFinished();
    }

    // Returns a copy, so a test has to call it again to see a later change. The index isn't
    // checked and must be below the number of servers.
    AudioServer server(int index) { return hub().config().servers[size_t(index)]; }
};

TEST_F(StreamingViewTest, ColumnsShareTheWidth)
{
    // The widths add up to the whole: 260 + 370 + 371 = 1001. What the first column leaves is
    // halved and an odd point goes to the last column: 1180 - 307 = 873, which gives 436 and 437.
    const struct {
        int width;
        std::array<int, 3> columns;
    } cases[] = {{1180, {307, 436, 437}}, {1001, {260, 370, 371}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(StreamingView::columnWidths(c.width), c.columns);
    }
    open();
    EXPECT_EQ(view->column(0)->width(), 307);
    EXPECT_EQ(view->column(2)->x(), 743);

    // The last panel of each column takes the height left over, down to the column's end
    // (its 6-point inset), with or without a server to edit.
    for (const bool withServer : {false, true}) {
        SCOPED_TRACE(withServer ? "a server" : "no server");
        if (withServer)
            hub().addServer();
        QApplication::processEvents();
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(c);
            QWidget* content = view->column(c)->widget();
            QWidget* last = nullptr;
            // Finds the lowest panel by its top edge. Only direct children count, since y() is
            // relative to the parent, and hidden panels are passed over because they fill no
            // space.
            for (QWidget* panel : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (panel->isVisibleTo(content) && (!last || panel->y() > last->y()))
                    last = panel;
            ASSERT_TRUE(last);
            // QRect::bottom() is the last row inside the rectangle, one less than y plus height.
            // With a content height of 760 and the inset of 6, the panel ends at 754 and bottom()
            // gives 753, which is 760 - 7.
            EXPECT_EQ(last->geometry().bottom(), content->height() - 7);
        }
    }
}

TEST_F(StreamingViewTest, SelectionFollowsAddingAndRemovingServers)
{
    open();
    EXPECT_EQ(view->selection(), std::nullopt);
    EXPECT_TRUE(view->findChild<RackPanel*>("placeholder")->isVisible());
    EXPECT_FALSE(view->findChild<QPushButton*>("removeServer")->isEnabled());

    view->findChild<QPushButton*>("addServer")->click();
    EXPECT_EQ(view->selection(), server(0).id);
    EXPECT_TRUE(view->findChild<ServerEditor*>()->isVisible());
    // Set through the hub while the view is open: the next server takes over this station name but
    // gets the default name.
    StreamingConfig named = hub().config();
    named.servers[0].stationName = "Harbour FM";
    hub().setConfig(named);
    view->findChild<QPushButton*>("addServer")->click();
    ASSERT_EQ(hub().config().servers.size(), 2u);
    EXPECT_EQ(server(1).name, "My Station");
    EXPECT_EQ(server(1).stationName, "Harbour FM");
    EXPECT_EQ(view->selection(), server(1).id);
    EXPECT_EQ(view->serverList()->currentRow(), 1);

    // A fresh screen selects the first server as it comes on screen.
    const QUuid first = server(0).id;
    open();
    EXPECT_EQ(view->selection(), first);

    view->findChild<QPushButton*>("removeServer")->click();
    // server(0) is read after the removal, so it is the former second server, which has moved up
    // to index 0.
    EXPECT_EQ(view->selection(), server(0).id) << "the first server left";
    view->findChild<QPushButton*>("removeServer")->click();
    EXPECT_EQ(view->selection(), std::nullopt);
    EXPECT_TRUE(view->findChild<RackPanel*>("placeholder")->isVisible());
    EXPECT_FALSE(view->findChild<ServerEditor*>()->isVisible());
    EXPECT_FALSE(view->findChild<QPushButton*>("removeServer")->isEnabled());

    view->select(QUuid::createUuid());
    EXPECT_TRUE(view->findChild<RackPanel*>("placeholder")->isVisible())
        << "a stale id shows the placeholder";
}

TEST_F(StreamingViewTest, TheBindingWritesAtTheGivenIdsPlace)
{
    const QUuid a = hub().addServer();
    const QUuid b = hub().addServer();
    AudioServer carrier = StreamingView::serverRecord(hub(), b);
    carrier.name = "Replaced";
    // The id argument picks the place and the record's own id is not consulted: b's copy lands at
    // index 0, where a was. From here on both entries carry id b and none has id a, which is why
    // reading a below gives default values.
    StreamingView::writeServer(hub(), a, carrier);
    EXPECT_EQ(server(0).name, "Replaced");
    EXPECT_EQ(server(0).id, b) << "the record is put in as written";
    EXPECT_EQ(server(1).name, "My Station");
    // A write to an id that isn't in the list is dropped, not appended, so the count stays at 2.
    StreamingView::writeServer(hub(), QUuid::createUuid(), carrier);
    EXPECT_EQ(hub().config().servers.size(), 2u);
    EXPECT_EQ(StreamingView::serverRecord(hub(), a).name, "My Station")
        << "an unknown id reads a fresh record";
}

TEST_F(StreamingViewTest, TheEditorShowsTheFieldsOfTheServersKind)
{
    hub().addServer();
    open();
    ServerEditor* e = view->findChild<ServerEditor*>();
    EXPECT_EQ(e->findChild<QLabel*>("stateText")->text(), "DISCONNECTED");
    EXPECT_FALSE(e->findChild<LED*>("lamp")->isOn());
    EXPECT_EQ(e->findChild<QPushButton*>("connect")->text(), "CONNECT");
    EXPECT_EQ(e->findChild<QComboBox*>("bitratePicker")->currentText(), "128 kbps AAC");
    typeAndCommit(e->findChild<QLineEdit*>("mountField"), "/live");

    // Kind 0 comes last, so rows hidden by the other kinds have to reappear and the mount field is
    // there again for the checks below. Kind 1 shows the port note alone, kind 2 the note and the
    // sid stepper.
    const struct {
        int kind;
        bool icecastRows, note, sid;
    } cases[] = {{1, false, true, false}, {2, false, true, true}, {0, true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        e->findChild<QComboBox*>("kindPicker")->setCurrentIndex(c.kind);
        // setCurrentIndex() doesn't emit activated(), which Qt sends only for a choice by the
        // user, so the test sends it itself.
        Q_EMIT e->findChild<QComboBox*>("kindPicker")->activated(c.kind);
        EXPECT_EQ(e->findChild<QLineEdit*>("mountField")->isVisible(), c.icecastRows);
        EXPECT_EQ(e->findChild<QLineEdit*>("userField")->isVisible(), c.icecastRows);
        EXPECT_EQ(e->findChild<QCheckBox*>("tlsToggle")->isVisible(), c.icecastRows);
        EXPECT_EQ(e->findChild<QCheckBox*>("legacyToggle")->isVisible(), c.icecastRows);
        EXPECT_EQ(e->findChild<QLabel*>("portNote")->isVisible(), c.note);
        EXPECT_EQ(e->findChild<QSpinBox*>("sidStepper")->isVisible(), c.sid);
    }
    EXPECT_EQ(server(0).mount, "/live") << "values hidden for a kind are kept";
    EXPECT_EQ(e->findChild<QLineEdit*>("mountField")->text(), "/live");
    EXPECT_EQ(e->findChild<QSpinBox*>("sidStepper")->minimum(), 1);
    EXPECT_EQ(e->findChild<QSpinBox*>("sidStepper")->maximum(), 20);
    EXPECT_EQ(ServerEditor::sourcePortNote(8000), "(source connects on 8001)");
    // The note shows the port plus one. At the largest int64_t that sum doesn't fit a signed
    // 64-bit number, yet the text must read 2^63 and not a negative value.
    EXPECT_EQ(ServerEditor::sourcePortNote(std::numeric_limits<int64_t>::max()),
              "(source connects on 9223372036854775808)");
}

// A port is taken only if the whole text is a plain number; otherwise the field goes back to the
// stored port. The cases run in order on one server: after 8100, both "abc" and "8,100" leave
// 8100, so a comma isn't read as a thousands separator.
TEST_F(StreamingViewTest, ThePortCommitsOnlyAWholeNumber)
{
    hub().addServer();
    open();
    ServerEditor* e = view->findChild<ServerEditor*>();
    e->findChild<QComboBox*>("kindPicker")->setCurrentIndex(1);
    Q_EMIT e->findChild<QComboBox*>("kindPicker")->activated(1);
    const struct {
        const char* typed;
        int64_t port;
    } cases[] = {{"8100", 8100}, {"abc", 8100}, {"8,100", 8100}, {"65535", 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typeAndCommit(e->findChild<QLineEdit*>("portField"), c.typed);
        EXPECT_EQ(server(0).port, c.port);
        EXPECT_EQ(e->findChild<QLineEdit*>("portField")->text(), QString::number(c.port));
    }
    EXPECT_EQ(e->findChild<QLabel*>("portNote")->text(), "(source connects on 65536)");
    // The source port past 65535 cannot be used: the hub keeps retrying and says why.
    e->findChild<QPushButton*>("connect")->click();
    EXPECT_EQ(e->findChild<QPushButton*>("connect")->text(), "DISCONNECT");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return e->findChild<QLabel*>("stateText")->text().startsWith("RETRYING"); }, 10000));
    EXPECT_EQ(e->findChild<QLabel*>("stateText")->text(), "RETRYING \u2014 BAD PORT");
    EXPECT_TRUE(e->findChild<LED*>("lamp")->isOn());
    EXPECT_EQ(e->findChild<LED*>("lamp")->color(), Rack::current().amber)
        << "a link that keeps failing is never green";
    EXPECT_TRUE(e->findChild<LED*>("lamp")->pulsing());
    EXPECT_EQ(StreamingView::lamp(hub(), server(0).id).color, Rack::current().amber);
    EXPECT_TRUE(StreamingView::lamp(hub(), server(0).id).pulsing);
    EXPECT_TRUE(view->isPulsing()) << "the list repaints while its lamp pulses";
    // The same button now disconnects. Label and pulse are checked without a wait, so both must
    // have changed by the time click() returns.
    e->findChild<QPushButton*>("connect")->click();
    EXPECT_EQ(e->findChild<QLabel*>("stateText")->text(), "DISCONNECTED");
    EXPECT_FALSE(view->isPulsing());
}

// Needs the icecast fixture running, with QUORVANE_ICECAST_DIR naming its folder; without its
// service file the test fails at the first assertion instead of being skipped.
TEST_F(StreamingViewTest, ConnectGoesOnAirOnARealServer)
{
    // The icecast fixture's ports and source password, as its service file gives them.
    QFile env(qEnvironmentVariable("QUORVANE_ICECAST_DIR") + "/service.env");
    ASSERT_TRUE(env.open(QIODevice::ReadOnly)) << "the icecast fixture did not start";
    QMap<QString, QString> service;
    // Splits each line at its first '=', so "a=b=c" gives key a and value b=c. With eq > 0, empty
    // lines, lines with no '=' and lines that start with one are left out.
    for (const QByteArray& line : env.readAll().split('\n'))
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            service[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));

    hub().addServer();
    open();
    ServerEditor* e = view->findChild<ServerEditor*>();
    typeAndCommit(e->findChild<QLineEdit*>("portField"), service["port"]);
    typeAndCommit(e->findChild<QLineEdit*>("mountField"), "/stream-screen");
    typeAndCommit(e->findChild<QLineEdit*>("passwordField"), service["source_password"]);
    e->findChild<QPushButton*>("connect")->click();
    EXPECT_EQ(e->findChild<QPushButton*>("connect")->text(), "DISCONNECT")
        << "at once, before the server answers";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return e->findChild<QLabel*>("stateText")->text() == "ON AIR"; }, 20000))
        << e->findChild<QLabel*>("stateText")->text().toStdString();
    EXPECT_TRUE(e->findChild<LED*>("lamp")->isOn());
    EXPECT_FALSE(e->findChild<LED*>("lamp")->pulsing());
    EXPECT_EQ(e->findChild<LED*>("lamp")->color(), Rack::current().green);
    EXPECT_EQ(StreamingView::lamp(hub(), server(0).id).color, Rack::current().green);
    EXPECT_FALSE(view->isPulsing()) << "a live lamp is steady in the list too";

    e->findChild<QPushButton*>("connect")->click();
    EXPECT_EQ(e->findChild<QLabel*>("stateText")->text(), "DISCONNECTED");
    EXPECT_EQ(e->findChild<QPushButton*>("connect")->text(), "CONNECT");
    EXPECT_FALSE(hub().hasClient(server(0).id));
}

TEST_F(StreamingViewTest, ThePasswordLivesInTheKeyringPerServer)
{
    const QUuid a = hub().addServer();
    const QUuid b = hub().addServer();
    // Stored before the view opens, so the editor has to load it when it selects a, the first
    // server.
    ASSERT_TRUE(Keychain::set("alpha", passwordAccount(a)));
    open();
    ServerEditor* e = view->findChild<ServerEditor*>();
    EXPECT_EQ(e->findChild<QLineEdit*>("passwordField")->text(), "alpha");
    EXPECT_EQ(e->findChild<QLineEdit*>("passwordField")->echoMode(), QLineEdit::Password);

    // No selectAll() here: the key is added behind the loaded text, making "alpha!" an edit that
    // is still uncommitted.
    e->findChild<QLineEdit*>("passwordField")->setFocus();
    QTest::keyClicks(e->findChild<QLineEdit*>("passwordField"), "!");
    EXPECT_EQ(Keychain::get(passwordAccount(a)), "alpha") << "not stored at every keystroke";
    // Selecting b must store the pending edit under a's account before b's password is loaded. In
    // the other order the text would be lost or end up with the wrong server.
    view->select(b);
    EXPECT_EQ(Keychain::get(passwordAccount(a)), "alpha!") << "stored when another server is selected";
    EXPECT_EQ(e->findChild<QLineEdit*>("passwordField")->text(), "");

    typeAndCommit(e->findChild<QLineEdit*>("passwordField"), "bravo");
    EXPECT_EQ(Keychain::get(passwordAccount(b)), "bravo");
    // clear() changes the text without emitting textEdited(), so the signal is sent by hand to
    // make this count as a user's edit.
    e->findChild<QLineEdit*>("passwordField")->clear();
    Q_EMIT e->findChild<QLineEdit*>("passwordField")->textEdited("");
    Q_EMIT e->findChild<QLineEdit*>("passwordField")->editingFinished();
    EXPECT_EQ(Keychain::get(passwordAccount(b)), "") << "a cleared field deletes the item";
    EXPECT_FALSE(e->findChild<QLabel*>("passwordNotice")->isVisible());
    hub().flush();
    QFile file(station.folder().appFolder() + "/streaming.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("bravo")) << "no password in the settings file";
}

TEST_F(StreamingViewTest, WhatIsTypedInAFieldIsKeptWhenTheScreenCloses)
{
    // The focused field commits as the screen goes; the commit must find the screen whole.
    for (const bool password : {false, true}) {
        SCOPED_TRACE(password ? "password" : "port");
        const QUuid id = hub().addServer();
        open();
        // In the second round the list holds two servers and a new view selects the first, so the
        // one just added is selected by id.
        view->select(id);
        QLineEdit* field = password ? view->findChild<ServerEditor*>()->findChild<QLineEdit*>("passwordField")
                                    : view->findChild<ServerEditor*>()->findChild<QLineEdit*>("portField");
        // The commit on closing comes from the field that has the focus, and real focus takes an
        // active window, hence the wait.
        field->activateWindow();
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        field->selectAll();
        QTest::keyClicks(field, "8123");
        // Destroys the view with the text still uncommitted. The results are read from the keyring
        // and the hub, which outlive it; 8123 works both as a password and as a port.
        view.reset();
        if (password)
            EXPECT_EQ(Keychain::get(passwordAccount(id)), "8123");
        else
            EXPECT_EQ(StreamingView::serverRecord(hub(), id).port, 8123);
    }
}

TEST_F(StreamingViewTest, MetadataTogglesKeepTheirOrderAndThePreviewShowsWhatIsOnAir)
{
    struct Case {
        const char* what;
        QStringList before;
        TrackType type;
        bool on;
        QStringList after;
    };
    // Switching on appends at the end unless the type is there already; switching off removes each
    // copy and keeps the order of the rest, so music, x, music, sermon becomes x, sermon.
    const Case cases[] = {
        {"appended", {"music", "sermon"}, TrackType::voice, true, {"music", "sermon", "voice"}},
        {"no duplicate", {"music", "sermon"}, TrackType::music, true, {"music", "sermon"}},
        {"every copy removed", {"music", "x", "music", "sermon"}, TrackType::music, false, {"x", "sermon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MetadataSection::toggled(c.before, c.type, c.on), c.after);
    }
    EXPECT_EQ(MetadataSection::preview("", "Artist"), "\u2014");
    EXPECT_EQ(MetadataSection::preview("Title", ""), "Title");
    EXPECT_EQ(MetadataSection::preview("Title", "Artist"), "Artist - Title");

    StreamingConfig config = hub().config();
    // Neither click below touches "unknown"; it has to stay in its place while voice and jingle
    // are added behind it, in the order of the clicks.
    config.announcedTypes = {"music", "sermon", "unknown"};
    hub().setConfig(config);
    open();
    MetadataSection* m = view->findChild<MetadataSection*>();
    EXPECT_TRUE(m->typeToggle(TrackType::music)->isChecked());
    EXPECT_TRUE(m->typeToggle(TrackType::sermon)->isChecked());
    EXPECT_FALSE(m->typeToggle(TrackType::jingle)->isChecked());
    m->typeToggle(TrackType::voice)->click();
    m->typeToggle(TrackType::jingle)->click();
    EXPECT_EQ(hub().config().announcedTypes, (QStringList{"music", "sermon", "unknown", "voice", "jingle"}));
    // This field is stored without a commit, and its outer spaces are kept. The preview stays a
    // dash, as the fallback text isn't shown there.
    m->findChild<QLineEdit*>("fallbackField")->setFocus();
    QTest::keyClicks(m->findChild<QLineEdit*>("fallbackField"), " Harbour FM ");
    EXPECT_EQ(hub().config().fallbackText, " Harbour FM ");
    EXPECT_EQ(m->findChild<QLabel*>("previewLabel")->text(), "\u2014");
}

// The key is on by default. One click has to reach three places: the key itself, the stored
// setting and the running now-playing object.
TEST_F(StreamingViewTest, TheCartsKeyFlipsTheStoredSetting)
{
    open();
    DAWButton* key = view->findChild<NowPlayingSettingsPanel*>()->findChild<DAWButton*>("cartsButton");
    EXPECT_TRUE(key->isOn());
    EXPECT_EQ(key->text(), "CARTS ON");
    key->click();
    EXPECT_FALSE(key->isOn());
    EXPECT_EQ(key->text(), "CARTS OFF");
    EXPECT_FALSE(settings::nowPlayingIncludeCarts.read());
    EXPECT_FALSE(station.stores().nowPlaying.includeCarts());
}

TEST_F(StreamingViewTest, TheExportFolderIsAppliedOnlyWhenItCommits)
{
    open();
    ExportSection* x = view->findChild<ExportSection*>();
    EXPECT_FALSE(x->findChild<QWidget*>("details")->isVisible());
    EXPECT_EQ(x->findChild<QLabel*>("statusLabel")->text(), "Not written yet.");
    x->findChild<QCheckBox*>("enabledToggle")->click();
    EXPECT_TRUE(x->findChild<QWidget*>("details")->isVisible());
    EXPECT_EQ(x->findChild<QLineEdit*>("folderField")->text(), MetadataExporter::defaultFolder());
    EXPECT_FALSE(x->findChild<QWidget*>("httpDetails")->isVisible());
    x->findChild<QCheckBox*>("httpToggle")->click();
    EXPECT_TRUE(x->findChild<QWidget*>("httpDetails")->isVisible());
    EXPECT_EQ(x->findChild<QLabel*>("addressLabel")->text(), "http://localhost:8088/");

    const QString target = station.folder().home() + "/Out/Now";
    x->findChild<QLineEdit*>("folderField")->setFocus();
    x->findChild<QLineEdit*>("folderField")->selectAll();
    QTest::keyClicks(x->findChild<QLineEdit*>("folderField"), target);
    EXPECT_FALSE(QDir(station.folder().home() + "/Out").exists()) << "typing creates nothing";
    EXPECT_FALSE(QDir(station.folder().home() + "/O").exists()) << "nor a folder for a prefix";
    Q_EMIT x->findChild<QLineEdit*>("folderField")->editingFinished();
    EXPECT_EQ(hub().config().exportSettings.folderPath, target);
    EXPECT_TRUE(QDir(target).exists());

    // A relative path is refused: the stored folder stays, the field goes back to it and nothing
    // is created under the working directory.
    typeAndCommit(x->findChild<QLineEdit*>("folderField"), "relative/place");
    EXPECT_EQ(hub().config().exportSettings.folderPath, target);
    EXPECT_EQ(x->findChild<QLineEdit*>("folderField")->text(), target);
    EXPECT_FALSE(QDir("relative").exists());

    x->findChild<QPushButton*>("writeButton")->click();
    for (const char* file : {"nowplaying.txt", "history.txt", "nowplaying.json", "index.html"})
        EXPECT_TRUE(QFile::exists(target + "/" + file)) << file;
    EXPECT_TRUE(x->findChild<QLabel*>("statusLabel")->text().contains("Last wrote "))
        << x->findChild<QLabel*>("statusLabel")->text().toStdString();

    x->openFolder();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(target));

    // 70000 is above the highest port, 65535. It is stored unchanged and reported through the
    // error label, not rejected by the field.
    typeAndCommit(x->findChild<QLineEdit*>("httpPortField"), "70000");
    EXPECT_EQ(hub().config().exportSettings.httpPort, 70000);
    EXPECT_EQ(x->findChild<QLabel*>("errorLabel")->text(), "Bad port");
    EXPECT_TRUE(x->findChild<QLabel*>("errorLabel")->isVisible());
}

TEST_F(StreamingViewTest, Screenshot)
{
    if (!test::screenshotsWanted())
        GTEST_SKIP() << "pictures for make screenshots only";
    const QUuid a = hub().addServer();
    hub().addServer();
    StreamingConfig config = hub().config();
    config.servers[0].name = "Harbour FM Main";
    config.servers[1].name = "Harbour FM Backup";
    config.servers[1].kind = ServerKind::shoutcast2;
    config.exportSettings.enabled = true;
    config.exportSettings.serveHTTP = true;
    hub().setConfig(config);
    RackTheme::apply(*qApp);
    RackBackground window;
    window.resize(1180, 760);
    open();
    view->setParent(&window);
    (new QVBoxLayout(&window))->addWidget(view.get());
    window.layout()->setContentsMargins(0, 0, 0, 0);
    window.show();
    view->select(a);
    test::expectScreenshot(window, "streaming");
    // The window is a local and deletes its children when the test body ends, before the fixture
    // destroys the view. Without this line the view would be deleted twice, since the unique_ptr
    // still owns it.
    view->setParent(nullptr);
}

} // namespace
} // namespace quorvane
