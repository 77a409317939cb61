#include "widgets/UserEntry.h"

#include "data/Errors.h"
#include "widgets/MessageBoxes.h"

bool runUserEntry(const std::function<void()> &action, QWidget *parent)
{
    try {
        action();
        return true;
    } catch (const EAbort &) {
    } catch (const DataError &e) {
        MessageBoxes::errorBox(e.text(), parent);
    } catch (const std::exception &e) {
        MessageBoxes::errorBox(QString::fromLocal8Bit(e.what()), parent);
    }
    return false;
}
