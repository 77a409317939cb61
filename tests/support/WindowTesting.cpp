#include "WindowTesting.h"

#include "invoice/FrmCorvane.h"
#include "widgets/MessageBoxes.h"

#include <QTest>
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

bool showActive(TFormCorvane &form)
{
    form.create();
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}
