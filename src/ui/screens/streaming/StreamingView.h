#pragma once

#include "streaming/StreamingModels.h"
#include "ui/screens/StationStores.h"

#include <QColor>
#include <QUuid>
#include <QWidget>

#include <array>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace quorvane {

class ExportSection;
class MetadataSection;
class NowPlayingSettingsPanel;
class PanelColumn;
class Pickers;
class RackPanel;
class ServerEditor;

/// The STREAM tab, in three columns: the stream servers with their lamps; the station name
/// and the selected server's editor; and what the servers and the now-playing files
/// announce. Everything lives in the streaming hub; the screen keeps only which server is
/// selected. Main thread.
class StreamingView : public QWidget {
    Q_OBJECT
public:
    /// A server's lamp in the list.
    struct Lamp {
        bool on = false;
        QColor color;
        bool pulsing = false;
    };

    /// `pickers` answers the export folder's chooser (the platform's dialog when null).
    explicit StreamingView(const StationStores& stores, Pickers* pickers = nullptr,
                           QWidget* parent = nullptr);
    ~StreamingView() override;

    /// The widths of the three columns for a screen `width` wide.
    static std::array<int, 3> columnWidths(int width);
    /// The record of server `id` in the hub's list, or a fresh default record (not stored).
    static AudioServer serverRecord(const StreamingHub& hub, const QUuid& id);
    /// Writes `server` at the place of server `id` (whatever id the record carries); nothing
    /// when the list holds no such server.
    static void writeServer(StreamingHub& hub, const QUuid& id, const AudioServer& server);
    static Lamp lamp(const StreamingHub& hub, const QUuid& id);

    std::optional<QUuid> selection() const { return m_selection; }
    void select(std::optional<QUuid> id);
    void addServer();
    void removeSelected();

    QListWidget* serverList() const { return m_list; }
    PanelColumn* column(int index) const { return m_columns[size_t(index)]; }
    /// Whether the list repaints for a pulsing lamp.
    bool isPulsing() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildList();
    void followStates();
    void showEditor();

    StreamingHub& m_hub;
    std::optional<QUuid> m_selection;
    bool m_filling = false;
    std::array<PanelColumn*, 3> m_columns{};
    QListWidget* m_list;
    QPushButton* m_remove;
    QTimer* m_pulse;
    QLineEdit* m_stationName;
    ServerEditor* m_editor;
    RackPanel* m_placeholder;
    MetadataSection* m_metadata;
    NowPlayingSettingsPanel* m_nowPlaying;
    ExportSection* m_export;
};

} // namespace quorvane
