#include "widgets/CheckBoxDelegate.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"
#include "widgets/RecordSetModel.h"
#include "widgets/UserEntry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CheckBoxDelegate::CheckBoxDelegate(QString checkedValue, QString uncheckedValue, QObject *parent)
    : QStyledItemDelegate(parent), m_checkedValue(std::move(checkedValue)),
      m_uncheckedValue(std::move(uncheckedValue))
{
}

bool CheckBoxDelegate::togglesTick(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
        return true;
#ifdef Q_OS_MACOS
    // There Enter is the key that acts on the current item of a list, as Qt's views have it.
    case Qt::Key_Enter:
    case Qt::Key_Return:
        return true;
#endif
    default:
        return false;
    }
}

bool CheckBoxDelegate::isChecked(const QModelIndex &index) const
{
    return index.data(Qt::DisplayRole).toString() == m_checkedValue;
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // The cell's background and selection as any other cell, without its text.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    QStyleOptionButton box;
    box.state = (option.state & QStyle::State_Enabled) ? QStyle::State_Enabled : QStyle::State_None;
    box.state |= isChecked(index) ? QStyle::State_On : QStyle::State_Off;
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    box.rect =
        QStyle::alignedRect(option.direction, Qt::AlignCenter, indicator.size(), option.rect);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        toggle(model, index);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return true; // the second click of a double click toggles again, and opens no editor
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!togglesTick(*key))
            return false;
        // Holding the key down ticks once, as a check box does.
        if (!key->isAutoRepeat())
            toggle(model, index);
        return true;
    }
    default:
        return false;
    }
}

void CheckBoxDelegate::toggle(QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *rows = qobject_cast<RecordSetModel *>(model);
    // The grid moves the record set to the clicked row first; a row that is not current is
    // one whose move was refused.
    if (!rows || index.row() != rows->currentRow())
        return;
    const QString value = isChecked(index) ? m_uncheckedValue : m_checkedValue;
    runUserEntry([&] {
        rows->storeText(index.column(), value);
        rows->dataSet()->post();
    });
}
