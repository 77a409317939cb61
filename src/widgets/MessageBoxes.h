#pragma once

#include <QString>
#include <functional>

class QWidget;

// Every message the module shows goes through these functions, so that tests can read and
// answer them without a modal loop.
namespace MessageBoxes {

enum class Kind
{
    Warning,
    Confirmation,
    Error,
    Information
};
enum class Display
{
    Skinned,
    StandardDialog,
    Plain,
    ErrorBox
};
enum class Answer
{
    Ok,
    Cancel,
    Yes,
    No
};

struct Request
{
    Display display;
    Kind kind;
    QString text;
};

// The skinned box of the invoice window: a warning with OK, a confirmation with Yes and No.
Answer skinned(Kind kind, const QString &text, QWidget *parent = nullptr);
// The platform's standard message dialog, same kinds and buttons.
Answer standardDialog(Kind kind, const QString &text, QWidget *parent = nullptr);
// The platform's standard dialog asking with OK and Cancel (a confirmation to the responder,
// which may answer Ok or Yes for OK); returns Ok or Cancel.
Answer okCancel(const QString &text, QWidget *parent = nullptr);
// The platform's own question before a record is deleted, "Delete record?"; true for OK.
bool confirmDeleteRecord(QWidget *parent = nullptr);
// The plain message box: the text and an OK button.
void plain(const QString &text, QWidget *parent = nullptr);
// The standard error box: error icon, OK, the error's own text with the full-stop rule.
void errorBox(const QString &text, QWidget *parent = nullptr);

// Tests answer instead of a person: the responder sees every request and gives the answer.
using Responder = std::function<Answer(const Request &)>;
void setResponder(Responder responder);

} // namespace MessageBoxes
