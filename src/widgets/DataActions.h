#pragma once

class RecordSet;

// The data actions of the toolbar's data buttons.
enum class DataAction
{
    New,
    Delete,
    Edit,
    Save,
    Cancel,
    Refresh,
    First,
    Prior,
    Next,
    Last
};

// A data button is enabled exactly when none of its disable reasons holds; all are disabled
// while there is no open record set.
bool dataActionEnabled(DataAction action, const RecordSet *set);

// Runs the action on the set, as the record set's own rules allow in its current state.
void runDataAction(DataAction action, RecordSet &set);
