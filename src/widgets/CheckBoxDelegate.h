#pragma once

#include <QStyledItemDelegate>

class QKeyEvent;

// A grid column over a text field that holds one of two values, drawn as a check box: one
// click in the cell, or Space on it (Enter too on macOS, where Enter acts on a list's current
// item), stores the other value into the current row and posts it.
class CheckBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    CheckBoxDelegate(QString checkedValue, QString uncheckedValue, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        return nullptr;
    }

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    static bool togglesTick(const QKeyEvent &key);
    bool isChecked(const QModelIndex &index) const;
    void toggle(QAbstractItemModel *model, const QModelIndex &index) const;

    QString m_checkedValue;
    QString m_uncheckedValue;
};
