#include "widgets/UserEntry.h"

#include "data/Errors.h"
#include "data/LogCategories.h"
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
    } catch (...) {
        // Nothing of ours throws this: the clerk is told that the action stopped, the log
        // keeps that it was none of the known errors.
        qCWarning(lcWidgets, "an action ended by an exception that is no std::exception");
        MessageBoxes::errorBox(UnexpectedErrorText, parent);
    }
    return false;
}
