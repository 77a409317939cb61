#include "WindowTesting.h"
#include "RecordSetText.h"

#include "invoice/window/InvoiceWindow.h"
#include "widgets/MessageBoxes.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMetaEnum>
#include <QTest>
#include <QTimer>
#include <numeric>
#include <utility>

// Switching accessibility on is the platform's part (the AT-SPI bridge when a screen reader
// asks for it); Qt gives no public call for it.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

MessageLog::MessageLog()
{
    MessageBoxes::setResponder([this](const MessageBoxes::Request &request) {
        static const char *const displays[] = {"skinned", "dialog", "plain", "error"};
        m_shown << QString::fromLatin1(displays[int(request.display)]) + QStringLiteral(": ") +
                       request.text;
        return request.kind == MessageBoxes::Kind::Confirmation ? MessageBoxes::Answer::Yes
                                                                : MessageBoxes::Answer::Ok;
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

namespace {
// The update handler is a plain function: it reaches the live counter through this.
QMap<int, int> *countingInto = nullptr;

QPlatformAccessibility &platformAccessibility()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility *accessibility = integration ? integration->accessibility() : nullptr;
    if (!accessibility)
        qFatal("the platform %s has no accessibility", qPrintable(QGuiApplication::platformName()));
    return *accessibility;
}
} // namespace

void setAccessibilityActive(bool on)
{
    platformAccessibility().setActive(on);
}

AccessibilityEvents::AccessibilityEvents()
{
    Q_ASSERT(!countingInto);
    countingInto = &m_counts;
    // Counted, then passed on as Qt passes it without a handler: to the platform's bridge, where
    // there is one (AT-SPI on a desktop with its accessibility bus).
    QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
        ++(*countingInto)[int(event->type())];
        platformAccessibility().notifyAccessibilityUpdate(event);
    });
    setAccessibilityActive(true);
}

AccessibilityEvents::~AccessibilityEvents()
{
    setAccessibilityActive(false);
    QAccessible::installUpdateHandler(nullptr);
    countingInto = nullptr;
}

int AccessibilityEvents::count() const
{
    return std::accumulate(m_counts.cbegin(), m_counts.cend(), 0);
}

QString AccessibilityEvents::summary() const
{
    const QMetaEnum names = QMetaEnum::fromType<QAccessible::Event>();
    QStringList parts;
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
        const char *name = names.valueToKey(it.key());
        parts << (name ? QString::fromLatin1(name) : QString::number(it.key(), 16)) +
                     QStringLiteral(": ") + QString::number(it.value());
    }
    return parts.join(QStringLiteral(", "));
}

void AccessibilityEvents::clear()
{
    m_counts.clear();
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
    return value(h, "INVOICE_AMT") + u'/' + value(h, "INVOICE_TAX") + u'/' +
           value(h, "INVOICE_MONEY");
}

QString lineFigures(InvoiceWindow &form)
{
    const RecordSet &l = form.itemLines();
    return QStringList{value(l, "ITEM_QTY"), value(l, "ITEM_PRICE"), value(l, "ITEM_AMT"),
                       value(l, "ITEM_TAX"), value(l, "ITEM_MONEY")}
        .join(u'/');
}
