/*
 * Declares the delegate types menus use and the action an entry carries, which is either a plain
 * UI action or a tool action that receives the menu context. FToolUIActionChoice stores both, but
 * each constructor sets only one flag, so the getter for the other kind returns null.
 */
#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Framework/Commands/UIAction.h"
#include "ToolMenuContext.h"

struct FToolMenuSection;
class UToolMenu;

DECLARE_DELEGATE_OneParam(FNewToolMenuSectionDelegate, FToolMenuSection&);
DECLARE_DELEGATE_OneParam(FNewToolMenuDelegate, UToolMenu*);
DECLARE_DELEGATE_OneParam(FToolMenuExecuteAction, const FToolMenuContext&);
DECLARE_DELEGATE_RetVal_OneParam(bool, FToolMenuCanExecuteAction, const FToolMenuContext&);

/** An action that receives the menu's context. */
struct FToolUIAction
{
	FToolMenuExecuteAction ExecuteAction;
	FToolMenuCanExecuteAction CanExecuteAction;
};

/** Either kind of action an entry runs. */
class FToolUIActionChoice
{
public:
	FToolUIActionChoice() = default;
	FToolUIActionChoice(const FUIAction& InAction)
		: Action(InAction), bHasAction(true) {}
	FToolUIActionChoice(const FToolUIAction& InAction)
		: ToolAction(InAction), bHasToolAction(true) {}
	/* A bare execute delegate is wrapped as a plain UI action. */
	FToolUIActionChoice(const FExecuteAction& InExecuteAction)
		: Action(InExecuteAction), bHasAction(true) {}

	const FUIAction* GetUIAction() const { return bHasAction ? &Action : nullptr; }
	const FToolUIAction* GetToolUIAction() const { return bHasToolAction ? &ToolAction : nullptr; }

private:
	FUIAction Action;
	FToolUIAction ToolAction;
	bool bHasAction = false;
	bool bHasToolAction = false;
};
