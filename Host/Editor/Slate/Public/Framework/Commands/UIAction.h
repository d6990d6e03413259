#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

DECLARE_DELEGATE(FExecuteAction);
DECLARE_DELEGATE_RetVal(bool, FCanExecuteAction);
DECLARE_DELEGATE_RetVal(bool, FIsActionChecked);
DECLARE_DELEGATE_RetVal(bool, FIsActionButtonVisible);

/** What a menu entry or button does, and whether it may: an unbound can-execute test allows it. */
struct FUIAction
{
	FUIAction() = default;
	explicit FUIAction(FExecuteAction InExecuteAction, FCanExecuteAction InCanExecuteAction = FCanExecuteAction())
		: ExecuteAction(MoveTemp(InExecuteAction)), CanExecuteAction(MoveTemp(InCanExecuteAction))
	{
	}

	bool IsBound() const { return ExecuteAction.IsBound(); }
	bool CanExecute() const { return !CanExecuteAction.IsBound() || CanExecuteAction.Execute(); }
	/** Runs the action when it is bound and may run; returns whether it ran. */
	bool Execute() const
	{
		if (!CanExecute())
		{
			return false;
		}
		return ExecuteAction.ExecuteIfBound();
	}

	FExecuteAction ExecuteAction;
	FCanExecuteAction CanExecuteAction;
	FIsActionChecked GetActionCheckState;
	FIsActionButtonVisible IsActionVisibleDelegate;
};
