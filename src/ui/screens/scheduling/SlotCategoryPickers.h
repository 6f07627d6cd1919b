#pragma once

#include <functional>
#include <optional>

class QComboBox;
class QWidget;

namespace quorvane {

class LibraryStore;

/// A clock slot's category and subcategory pickers: "Any category" and the top-level
/// categories, then "All subcategories" and those under the chosen one. The choices are
/// rebuilt only when the library's categories or the chosen category changed, so showing a
/// slot again costs nothing. The controls belong to the row, which lays them out. Main thread.
class SlotCategoryPickers {
public:
    /// `chooseCategory` and `chooseSubcategory` get the operator's choice (none: any, all).
    SlotCategoryPickers(const LibraryStore& library, QWidget* owner,
                        std::function<void(std::optional<int64_t>)> chooseCategory,
                        std::function<void(std::optional<int64_t>)> chooseSubcategory);

    QComboBox* category() const { return m_category; }
    QComboBox* subcategory() const { return m_subcategory; }

    /// Shows the slot's choice, without announcing it; the subcategories only once a
    /// category is chosen.
    void show(std::optional<int64_t> categoryID, std::optional<int64_t> subcategoryID);
    /// The library's categories changed: the next show() rebuilds both lists.
    void categoriesChanged();

private:
    const LibraryStore& m_library;
    QComboBox* m_category;
    QComboBox* m_subcategory;
    bool m_topLevelStale = true;
    std::optional<int64_t> m_subcategoriesOf;
    bool m_subcategoriesStale = true;
};

} // namespace quorvane
