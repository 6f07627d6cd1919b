/*
 * Fills two linked combo boxes from the library and reports the operator's choices as optional
 * ids, where no id stands for any or all. show() sets both boxes from a slot and rebuilds a list
 * only if categoriesChanged() marked it stale or it was made for another category. A choice goes
 * out through the callbacks alone; the other box follows when show() is next called.
 */
#include "ui/screens/scheduling/SlotCategoryPickers.h"

#include "library/LibraryStore.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/ScreenParts.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace quorvane {

namespace {

// The first entry of each box is added without data, so it reads as no id; an index of -1 does
// too.
std::optional<int64_t> idAt(const QComboBox* box, int index)
{
    const QVariant data = box->itemData(index);
    return data.isValid() ? std::optional<int64_t>(data.toLongLong()) : std::nullopt;
}

// With the entries any, 4 and 9, no id gives 0, 9 gives 2, and 5 gives -1, which leaves the box
// without a current entry.
int indexOfID(const QComboBox* box, std::optional<int64_t> id)
{
    for (int i = 0; i < box->count(); ++i) {
        if (idAt(box, i) == id)
            return i;
    }
    return -1;
}

} // namespace

SlotCategoryPickers::SlotCategoryPickers(const LibraryStore& library, QWidget* owner,
                                         std::function<void(std::optional<int64_t>)> chooseCategory,
                                         std::function<void(std::optional<int64_t>)> chooseSubcategory)
    : m_library(library)
{
    m_category = ScreenParts::picker(90, 150, "amber", owner);
    m_category->setObjectName(QStringLiteral("categoryPicker"));
    // activated comes from the operator's choice, not from setCurrentIndex(). The handlers hold
    // `this`, so the object must stay in place while the boxes can fire.
    QObject::connect(m_category, &QComboBox::activated, m_category,
                     [this, chooseCategory](int index) { chooseCategory(idAt(m_category, index)); });

    m_subcategory = ScreenParts::picker(100, 180, "amber", owner);
    m_subcategory->setObjectName(QStringLiteral("subcategoryPicker"));
    QObject::connect(m_subcategory, &QComboBox::activated, m_subcategory,
                     [this, chooseSubcategory](int index) { chooseSubcategory(idAt(m_subcategory, index)); });
}

void SlotCategoryPickers::categoriesChanged()
{
    m_topLevelStale = true;
    m_subcategoriesStale = true;
}

void SlotCategoryPickers::show(std::optional<int64_t> categoryID, std::optional<int64_t> subcategoryID)
{
    if (m_topLevelStale) {
        const QSignalBlocker block(m_category);
        m_category->clear();
        m_category->addItem(QStringLiteral("Any category"));
        for (const LibraryCategory& category : m_library.topLevelCategories())
            m_category->addItem(category.name, QVariant::fromValue<qlonglong>(category.id));
        m_topLevelStale = false;
    }
    {
        const QSignalBlocker block(m_category);
        m_category->setCurrentIndex(indexOfID(m_category, categoryID));
    }
    // No category equals the initial m_subcategoriesOf, so the stale flag is what gets the first
    // list built.
    if (m_subcategoriesStale || m_subcategoriesOf != categoryID) {
        const QSignalBlocker block(m_subcategory);
        m_subcategory->clear();
        m_subcategory->addItem(QStringLiteral("All subcategories"));
        for (const CategoryChoice& choice : SchedulingRules::subcategoryChoices(m_library, categoryID))
            m_subcategory->addItem(choice.path, QVariant::fromValue<qlonglong>(choice.id));
        m_subcategoriesOf = categoryID;
        m_subcategoriesStale = false;
    }
    const QSignalBlocker block(m_subcategory);
    m_subcategory->setEnabled(categoryID.has_value());
    m_subcategory->setCurrentIndex(indexOfID(m_subcategory, subcategoryID));
}

} // namespace quorvane
