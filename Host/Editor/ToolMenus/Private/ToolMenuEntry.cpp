/*
 * Builds menu and toolbar entries, decides whether an entry's action may run, runs it, and adds or
 * finds entries in a section. An entry holds either a plain UI action or a tool action that takes
 * the menu context. CanExecute uses whichever is set and checks the plain action first, and
 * Execute always asks CanExecute before running anything. Adding an entry stamps it with the
 * registry's current owner unless it already has one, which is what lets
 * UToolMenus::UnregisterOwner remove it later.
 */
#include "ToolMenuEntry.h"

#include "ToolMenuSection.h"
#include "ToolMenus.h"

FToolMenuEntry FToolMenuEntry::InitMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip,
	const TAttribute<FSlateIcon>& InIcon, const FToolUIActionChoice& InAction, EUserInterfaceActionType InUserInterfaceActionType)
{
	FToolMenuEntry Entry;
	Entry.Name = InName;
	Entry.Type = EMultiBlockType::MenuEntry;
	Entry.Label = InLabel;
	Entry.ToolTip = InToolTip;
	Entry.Icon = InIcon;
	Entry.Action = InAction;
	Entry.UserInterfaceActionType = InUserInterfaceActionType;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitToolBarButton(const FName InName, const FToolUIActionChoice& InAction, const TAttribute<FText>& InLabel,
	const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon)
{
	// Reuses the menu-entry builder, so a toolbar button keeps the default Button action type and
	// differs only in its block type.
	FToolMenuEntry Entry = InitMenuEntry(InName, InLabel, InToolTip, InIcon, InAction);
	Entry.Type = EMultiBlockType::ToolBarButton;
	return Entry;
}

bool FToolMenuEntry::CanExecute(const FToolMenuContext& Context) const
{
	if (const FUIAction* UIAction = Action.GetUIAction())
	{
		return UIAction->CanExecute();
	}
	if (const FToolUIAction* ToolAction = Action.GetToolUIAction())
	{
		// An unbound test means the tool action may always run.
		return !ToolAction->CanExecuteAction.IsBound() || ToolAction->CanExecuteAction.Execute(Context);
	}
	// An entry with neither kind of action, such as a dynamic entry, never runs.
	return false;
}

bool FToolMenuEntry::Execute(const FToolMenuContext& Context) const
{
	if (!CanExecute(Context))
	{
		return false;
	}
	if (const FUIAction* UIAction = Action.GetUIAction())
	{
		return UIAction->Execute();
	}
	const FToolUIAction* ToolAction = Action.GetToolUIAction();
	return ToolAction && ToolAction->ExecuteAction.ExecuteIfBound(Context);
}

FToolMenuEntry& FToolMenuSection::AddEntry(const FToolMenuEntry& Args)
{
	// The returned reference points into Blocks and is no longer valid once another entry is
	// added. Names are not checked, so a second entry with the same name sits beside the first,
	// and FindEntry returns the earlier one.
	FToolMenuEntry& Entry = Blocks.Add_GetRef(Args);
	if (!Entry.Owner.IsSet())
	{
		Entry.Owner = UToolMenus::Get()->CurrentOwner();
	}
	return Entry;
}

FToolMenuEntry& FToolMenuSection::AddMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip,
	const TAttribute<FSlateIcon>& InIcon, const FToolUIActionChoice& InAction, EUserInterfaceActionType InUserInterfaceActionType)
{
	return AddEntry(FToolMenuEntry::InitMenuEntry(InName, InLabel, InToolTip, InIcon, InAction, InUserInterfaceActionType));
}

FToolMenuEntry& FToolMenuSection::AddDynamicEntry(const FName InName, const FNewToolMenuSectionDelegate& InConstruct)
{
	FToolMenuEntry Entry;
	Entry.Name = InName;
	Entry.Construct = InConstruct;
	return AddEntry(Entry);
}

FToolMenuEntry* FToolMenuSection::FindEntry(const FName InName)
{
	return Blocks.FindByPredicate([InName](const FToolMenuEntry& Entry) { return Entry.Name == InName; });
}

const FToolMenuEntry* FToolMenuSection::FindEntry(const FName InName) const
{
	return Blocks.FindByPredicate([InName](const FToolMenuEntry& Entry) { return Entry.Name == InName; });
}
