/*
 * Shows message boxes and turns the button pressed into an Answer. The public functions differ in
 * the display, kind and text they pass to ask, which logs the text and then either calls the
 * installed responder or runs a modal QMessageBox. The responder is the one piece of state kept
 * between calls, and setResponder replaces it.
 */
#include "widgets/MessageBoxes.h"

#include "data/Errors.h"
#include "data/LogCategories.h"

#include <QMessageBox>

namespace MessageBoxes {

namespace {

Responder &responder()
{
    // Built on first use, so it does not depend on the order in which static objects of other
    // files are set up.
    static Responder instance;
    return instance;
}

Answer ask(Display display, Kind kind, const QString &text, QWidget *parent,
           bool withOkCancel = false)
{
    // Every box passes here: what the clerk was told reads in the session's log.
    qCInfo(lcWidgets).noquote() << "shown to the clerk:" << text;
    // An empty std::function tests false, so setResponder({}) brings the real dialogs back. The
    // request carries no withOkCancel, so a responder cannot tell okCancel from a Yes/No question
    // by its fields.
    if (responder())
        return responder()({display, kind, text});
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(display == Display::ErrorBox ? QStringLiteral("錯誤")
                                                    : QStringLiteral("訊息"));
    switch (kind) {
    case Kind::Confirmation:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(withOkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                            : QMessageBox::Yes | QMessageBox::No);
        break;
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Information:
        box.setIcon(display == Display::Plain ? QMessageBox::NoIcon : QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    // Closing a box that has OK as its one button also ends here.
    default:
        return Answer::Ok;
    }
}

} // namespace

Answer skinned(Kind kind, const QString &text, QWidget *parent)
{
    return ask(Display::Skinned, kind, text, parent);
}

Answer standardDialog(Kind kind, const QString &text, QWidget *parent)
{
    return ask(Display::StandardDialog, kind, text, parent);
}

Answer okCancel(const QString &text, QWidget *parent)
{
    const Answer answer = ask(Display::StandardDialog, Kind::Confirmation, text, parent, true);
    // A Yes from the responder counts as Ok and a No as Cancel, so callers have two values to test
    // for.
    return answer == Answer::Ok || answer == Answer::Yes ? Answer::Ok : Answer::Cancel;
}

bool confirmDeleteRecord(QWidget *parent)
{
    return okCancel(QStringLiteral("Delete record?"), parent) == Answer::Ok;
}

void plain(const QString &text, QWidget *parent)
{
    ask(Display::Plain, Kind::Information, text, parent);
}

void errorBox(const QString &text, QWidget *parent)
{
    ask(Display::ErrorBox, Kind::Error, errorBoxText(text), parent);
}

void setResponder(Responder r)
{
    responder() = std::move(r);
}

} // namespace MessageBoxes
