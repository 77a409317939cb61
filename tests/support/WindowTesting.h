#pragma once

#include <QStringList>

class TFormCorvane;

// Every message the module shows during a test, as "display: text" (skinned, dialog, plain,
// error); confirmations are answered Yes, the rest OK. Answers for as long as it lives.
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;
    QStringList take();

private:
    QStringList m_shown;
};

// Sets the window up as ShowForm does, then shows it without the modal loop and makes it
// active, so that its shortcut keys reach it.
bool showActive(TFormCorvane &form);
