#pragma once

#include "ui/screens/StationStores.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QMessageBox;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace quorvane {

class LibraryImportBar;
class LibraryTrackPanel;
class Pickers;
class PromptSheet;
struct CategoryNode;

/// The LIBRARY tab: the category tree on the left, with its prompts and deletes, and the
/// track library on the right, with the toolbar that imports, watches and exports. It keeps
/// only view state (the chosen category, the selected tracks, the import choices) and
/// works through the library, watched-folder and Auto DJ stores. Main thread.
class LibraryView : public QWidget {
    Q_OBJECT
public:
    /// The id of the "All Tracks" row, which stands for no category like no selection does.
    static constexpr int64_t kAllTracks = 0;

    /// `pickers` answers the file choosers (the platform's dialogs when null).
    explicit LibraryView(const StationStores& stores, Pickers* pickers = nullptr, QWidget* parent = nullptr);
    ~LibraryView() override;

    /// The tree's row: none, kAllTracks or a category id.
    std::optional<int64_t> selectedNode() const { return m_selectedNode; }
    void setSelectedNode(std::optional<int64_t> node);
    /// The category the screen works in: none for no row and for "All Tracks".
    std::optional<int64_t> selectedCategory() const;

    void promptNewCategory();
    void promptNewSubcategory();
    void promptRename();
    void confirmDeleteCategory();
    void confirmDeleteLibrary();
    void exportCategoryList();

    QTreeView* tree() const { return m_tree; }
    LibraryTrackPanel* tracks() const { return m_tracks; }

private:
    void rebuildTree();
    void appendNodes(QStandardItem* parent, const std::vector<CategoryNode>& nodes);
    void followTreeSelection();
    void selectInTree(std::optional<int64_t> node);
    void updateEditRow();
    QMessageBox* confirm(const QString& title, const QString& message, const QString& action,
                         std::function<void()> onConfirm);

    StationStores m_stores;
    std::unique_ptr<Pickers> m_ownPickers;
    Pickers& m_pickers;
    std::optional<int64_t> m_selectedNode;
    bool m_rebuilding = false;
    QPointer<PromptSheet> m_prompt;

    QStandardItemModel* m_treeModel;
    QTreeView* m_tree;
    QPushButton* m_sub = nullptr;
    QPushButton* m_more = nullptr;
    LibraryImportBar* m_importBar = nullptr;
    LibraryTrackPanel* m_tracks = nullptr;
    QPushButton* m_removeSelected = nullptr;
};

} // namespace quorvane
