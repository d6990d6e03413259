#pragma once

#include "CoreMinimal.h"
#include "Misc/Attribute.h"
#include "Textures/SlateIcon.h"
#include "ToolMenuDelegates.h"
#include "ToolMenuOwner.h"

enum class EMultiBlockType : uint8
{
	None,
	ButtonRow,
	EditableText,
	Heading,
	MenuEntry,
	Separator,
	ToolBarButton,
	ToolBarComboButton,
	ToolBarSeparator,
	Widget,
};

/** How a menu entry shows its action. */
enum class EUserInterfaceActionType : uint8
{
	None,
	Button,
	ToggleButton,
	RadioButton,
	Check,
	CollapsedButton,
};

/** One entry of a menu or toolbar. Dynamic entries are filled in when the menu is generated. */
struct TOOLMENUS_API FToolMenuEntry
{
	static FToolMenuEntry InitMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip,
		const TAttribute<FSlateIcon>& InIcon, const FToolUIActionChoice& InAction,
		EUserInterfaceActionType InUserInterfaceActionType = EUserInterfaceActionType::Button);
	static FToolMenuEntry InitToolBarButton(const FName InName, const FToolUIActionChoice& InAction, const TAttribute<FText>& InLabel = TAttribute<FText>(),
		const TAttribute<FText>& InToolTip = TAttribute<FText>(), const TAttribute<FSlateIcon>& InIcon = TAttribute<FSlateIcon>());

	bool IsDynamic() const { return Construct.IsBound(); }
	/** Whether the entry's action may run now against Context (an entry without a can-execute test may). */
	bool CanExecute(const FToolMenuContext& Context) const;
	/** Runs the action when it may run; returns whether it ran. */
	bool Execute(const FToolMenuContext& Context) const;

	FName Name;
	FToolMenuOwner Owner;
	EMultiBlockType Type = EMultiBlockType::None;
	TAttribute<FText> Label;
	TAttribute<FText> ToolTip;
	TAttribute<FSlateIcon> Icon;
	FToolUIActionChoice Action;
	EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button;
	/** For dynamic entries: adds the real entries to the section being generated. */
	FNewToolMenuSectionDelegate Construct;
};
