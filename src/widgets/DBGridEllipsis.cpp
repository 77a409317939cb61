#include "widgets/DBGrid.h"

#include "data/DataSource.h"
#include "data/RecordSet.h"

#include <QHeaderView>
#include <QToolButton>

#include <algorithm>

// The button with three dots: it stands at the right end of the current cell of a column that
// offers it, and follows the cell as the grid scrolls and its columns are resized.

int DBGrid::ellipsisWidth(const QRect &cell)
{
    return std::min(cell.height(), 18);
}

void DBGrid::createEllipsisButton()
{
    m_ellipsis = new QToolButton(viewport());
    m_ellipsis->setText(QStringLiteral("..."));
    m_ellipsis->setFocusPolicy(Qt::NoFocus);
    m_ellipsis->setCursor(Qt::ArrowCursor);
    m_ellipsis->hide();
    // The slots guard themselves: no exception may cross the emit.
    connect(m_ellipsis, &QToolButton::clicked, this,
            [this] { Q_EMIT ellipsisClicked(selectedColumn()); });
}

void DBGrid::updateEllipsisButton()
{
    const int column = selectedColumn();
    if (!m_model->column(column).ellipsis) {
        m_ellipsis->hide();
        return;
    }
    QRect r;
    if (const QModelIndex current = currentIndex(); current.isValid())
        r = visualRect(current);
    else if (m_model->rowCount() == 0 && dataSet() && dataSet()->active())
        // An empty grid still offers the button in the place of its first row, so that a
        // pick can start the first row.
        r = QRect(columnViewportPosition(column), 0, columnWidth(column),
                  verticalHeader()->defaultSectionSize());
    if (r.isEmpty() || !viewport()->rect().intersects(r)) {
        m_ellipsis->hide();
        return;
    }
    r.setLeft(r.right() - ellipsisWidth(r) + 1);
    m_ellipsis->setGeometry(r);
    m_ellipsis->show();
    m_ellipsis->raise();
}

void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    updateEllipsisButton();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    updateEllipsisButton();
}
