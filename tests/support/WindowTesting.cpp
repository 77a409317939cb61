#include "WindowTesting.h"
#include "RecordSetText.h"

#include "invoice/InvoiceWindow.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <utility>

MessageLog::MessageLog()
{
    MessageBoxes::setResponder([this](const MessageBoxes::Request &request) {
        static const char *const displays[] = {"skinned", "dialog", "plain", "error"};
        m_shown << QString::fromLatin1(displays[int(request.display)]) + QStringLiteral(": ") + request.text;
        return request.kind == MessageBoxes::Kind::Confirmation ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::Ok;
    });
}

MessageLog::~MessageLog()
{
    MessageBoxes::setResponder({});
}

QStringList MessageLog::take()
{
    return std::exchange(m_shown, {});
}

ShownBoxes::ShownBoxes() : m_poll(new QTimer)
{
    MessageBoxes::setResponder({});
    m_poll->setInterval(10);
    QObject::connect(m_poll, &QTimer::timeout, m_poll, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // A box under one that has gone is not given the keyboard back by every platform.
        if (QApplication::activeWindow() != box) {
            box->activateWindow();
            return;
        }
        m_shown << box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    m_poll->start();
}

ShownBoxes::~ShownBoxes()
{
    delete m_poll;
}

QStringList ShownBoxes::take()
{
    return std::exchange(m_shown, {});
}

bool showActive(InvoiceWindow &form)
{
    form.create();
    form.show();
    form.activateWindow();
    return hasKeyboard(&form);
}

bool hasKeyboard(QWidget *window)
{
    // The platform window may be active before the application has moved its focus there;
    // keys sent in between would reach the window that had it before.
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

QPointer<QTimer> whenShown(const char *name, std::function<void(QDialog &)> act)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, act] {
        auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!window || window->objectName() != QLatin1String(name))
            return;
        poll->stop();
        poll->deleteLater();
        if (hasKeyboard(window))
            act(*window);
        if (window->isVisible())
            window->done(QDialog::Rejected);
    });
    poll->start();
    return poll;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = focused();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
    settle();
}

void type(const QString &text)
{
    for (const QChar c : text) {
        QWidget *target = focused();
        QVERIFY(target);
        if (c.unicode() < 0x80)
            QTest::keyClick(target, c.toLatin1());
        else // a character no key carries, as an input method delivers it
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    settle();
}

void selectAll()
{
    press(Qt::Key_Home);
    press(Qt::Key_End, Qt::ShiftModifier);
}

QString headerTotals(InvoiceWindow &form)
{
    const RecordSet &h = form.headers();
    return value(h, "INVOICE_AMT") + u'/' + value(h, "INVOICE_TAX") + u'/' + value(h, "INVOICE_MONEY");
}

QString lineFigures(InvoiceWindow &form)
{
    const RecordSet &l = form.itemLines();
    return QStringList{value(l, "ITEM_QTY"), value(l, "ITEM_PRICE"), value(l, "ITEM_AMT"), value(l, "ITEM_TAX"),
                       value(l, "ITEM_MONEY")}
        .join(u'/');
}
