#pragma once

#include "ui/toolkit/RackGlyphLabel.h"
#include "ui/toolkit/RackPanel.h"

#include <QUrl>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvane {

class Pickers;
class StreamingHub;
struct ExportSettings;

/// The now-playing export settings: whether the files are written, where, in which one-line
/// format, which optional files, and whether the folder is served read-only over HTTP; with
/// the page's address, the server's error and the outcome of the last write.
///
/// The folder is applied only when its field commits (Return, leaving it, "Choose…") and
/// only as an absolute path: applying each typed prefix would create a folder for every
/// one of them, and a relative text would land in the working directory.
class ExportSection : public RackPanel {
    Q_OBJECT
public:
    /// Opens a folder in the file browser or a page in the browser.
    using Opener = std::function<void(const QUrl&)>;

    /// `pickers` answers "Choose…" (the platform's dialog when null).
    ExportSection(StreamingHub& hub, Pickers* pickers = nullptr, QWidget* parent = nullptr);
    ~ExportSection() override;

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    /// "http://localhost:<port>/".
    static QString pageAddress(int64_t port);

    void commitFolder();
    void chooseFolder();
    void openFolder();
    void openPage();

private:
    void edit(const std::function<void(ExportSettings&)>& change);
    void commitPort();
    void refresh();

    StreamingHub& m_hub;
    std::unique_ptr<Pickers> m_ownPickers;
    Pickers& m_pickers;
    Opener m_opener;

    QCheckBox* m_enabled;
    QWidget* m_details;
    QLineEdit* m_folder;
    QLineEdit* m_template;
    QCheckBox* m_json;
    QCheckBox* m_html;
    QSpinBox* m_history;
    QCheckBox* m_http;
    QWidget* m_httpDetails;
    QLineEdit* m_port;
    QLabel* m_address;
    QLabel* m_networkNote;
    QLabel* m_error;
    RackGlyphLabel* m_status;
    QPushButton* m_write;
};

} // namespace quorvane
