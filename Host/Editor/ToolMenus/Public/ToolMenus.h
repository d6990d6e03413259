#pragma once

#include "CoreMinimal.h"
#include "ToolMenu.h"
#include "ToolMenuContext.h"
#include "ToolMenuOwner.h"

#include <memory>
#include <vector>

/**
 * The registry of menus and toolbars by name. Extending a menu that is not registered yet keeps the
 * extension for when it is; generating a menu runs its dynamic entries against a context. Start-up
 * callbacks run once the menu system is up, at once for one registered later. Game thread.
 */
class TOOLMENUS_API UToolMenus
{
public:
	static UToolMenus* Get();
	static bool IsToolMenuUIEnabled();
	static FDelegateHandle RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate);
	/** Removes every start-up callback bound to UserPointer. */
	static void UnRegisterStartupCallback(const void* UserPointer);
	static void UnRegisterStartupCallback(FDelegateHandle InHandle);

	UToolMenu* RegisterMenu(const FName Name);
	/** The menu to add to under Name, made (unregistered) when no one has registered it yet. */
	UToolMenu* ExtendMenu(const FName Name);
	UToolMenu* FindMenu(const FName Name);
	bool IsMenuRegistered(const FName Name) const;
	/** A copy of the menu with its dynamic entries run against Context; owned here until the next generation. Null for an unknown name. */
	UToolMenu* GenerateMenu(const FName Name, const FToolMenuContext& InMenuContext);
	/** Removes the entry EntryName from section SectionName of MenuName; nothing happens when there is none. */
	void RemoveEntry(const FName MenuName, const FName SectionName, const FName EntryName);
	/** Removes every entry and every emptied section the owner added. */
	void UnregisterOwner(FToolMenuOwner InOwner);
	/** The owner new entries are recorded under. */
	FToolMenuOwner CurrentOwner() const;
	void PushOwner(const FToolMenuOwner InOwner) { OwnerStack.Add(InOwner); }
	void PopOwner(const FToolMenuOwner InOwner);
	/** Names of every known menu, in the order first named. */
	TArray<FName> GetMenuNames() const;

private:
	friend struct FToolMenusTestControl;

	std::vector<std::unique_ptr<UToolMenu>> Menus;
	std::unique_ptr<UToolMenu> Generated;
	TArray<FToolMenuOwner> OwnerStack;
	FSimpleMulticastDelegate StartupCallbacks;
	bool bStartupCallbacksRan = false;
	bool bUIEnabled = true;
};

/** Records the entries added in this scope under InOwner. */
struct FToolMenuOwnerScoped
{
	explicit FToolMenuOwnerScoped(const FToolMenuOwner InOwner)
		: Owner(InOwner)
	{
		UToolMenus::Get()->PushOwner(InOwner);
	}
	~FToolMenuOwnerScoped() { UToolMenus::Get()->PopOwner(Owner); }
	FToolMenuOwner GetOwner() const { return Owner; }

private:
	FToolMenuOwner Owner;
};
