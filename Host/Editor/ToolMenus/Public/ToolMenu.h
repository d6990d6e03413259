#pragma once

#include "CoreMinimal.h"
#include "ToolMenuSection.h"

/** A menu or toolbar: its sections in order. Owned by UToolMenus. */
class TOOLMENUS_API UToolMenu
{
public:
	/** Adds the section, or updates the label of an existing one of that name. */
	FToolMenuSection& AddSection(const FName SectionName, const TAttribute<FText>& InLabel = TAttribute<FText>());
	FToolMenuSection& FindOrAddSection(const FName SectionName);
	FToolMenuSection* FindSection(const FName SectionName);
	const FToolMenuSection* FindSection(const FName SectionName) const;
	const FName& GetMenuName() const { return MenuName; }
	bool IsRegistered() const { return bRegistered; }

	FName MenuName;
	TArray<FToolMenuSection> Sections;
	FToolMenuContext Context;

private:
	friend class UToolMenus;
	bool bRegistered = false;
};
