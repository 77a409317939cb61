/*
 * Decides which data actions a record set allows at the moment, and carries one out.
 * dataActionEnabled only reads the set's state; runDataAction turns the action into a single call
 * and checks nothing itself, so a caller that wants these rules applied asks the first before the
 * second.
 */
#include "widgets/DataActions.h"

#include "data/RecordSet.h"

bool dataActionEnabled(DataAction action, const RecordSet *set)
{
    if (!set || !set->active())
        return false;
    const bool readOnly = !set->canModify();
    const bool editing = set->state() == DataSetState::Edit || set->state() == DataSetState::Insert;
    // Being at both ends at once means there are no rows. With bof alone, First and Prior are off
    // while Next and Last stay on.
    const bool empty = set->bof() && set->eof();
    switch (action) {
    case DataAction::New:
        return !readOnly && !editing;
    case DataAction::Delete:
    case DataAction::Edit:
        return !readOnly && !editing && !empty;
    case DataAction::Save:
    case DataAction::Cancel:
        return editing;
    case DataAction::Refresh:
        return !editing;
    case DataAction::First:
    case DataAction::Prior:
        return !set->bof() && !editing && !empty;
    case DataAction::Next:
    case DataAction::Last:
        return !set->eof() && !editing && !empty;
    }
    return false;
}

void runDataAction(DataAction action, RecordSet &set)
{
    switch (action) {
    case DataAction::New:
        set.insert();
        break;
    case DataAction::Delete:
        set.deleteRecord();
        break;
    case DataAction::Edit:
        set.edit();
        break;
    case DataAction::Save:
        set.post();
        break;
    case DataAction::Cancel:
        set.cancel();
        break;
    case DataAction::Refresh:
        set.refresh();
        break;
    case DataAction::First:
        set.first();
        break;
    case DataAction::Prior:
        set.prior();
        break;
    case DataAction::Next:
        set.next();
        break;
    case DataAction::Last:
        set.last();
        break;
    }
}
