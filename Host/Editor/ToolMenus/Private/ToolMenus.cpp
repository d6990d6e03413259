/*
 * Keeps the process-wide registry of named menus, their sections and entries, the owner stack that
 * tags new entries, and the start-up callbacks. ExtendMenu and RegisterMenu share one menu object
 * per name, so extensions made before registration are kept. GenerateMenu copies a menu and runs
 * each dynamic entry into the copy under that entry's owner. UnregisterOwner strips what one owner
 * added, and FToolMenusTestControl drives start-up and resets all of this state for tests.
 */
#include "ToolMenus.h"

#include "Modules/ModuleManager.h"
#include "Tests/ToolMenusTestControl.h"

FToolMenuSection& UToolMenu::AddSection(const FName SectionName, const TAttribute<FText>& InLabel)
{
	FToolMenuSection& Section = FindOrAddSection(SectionName);
	// An unset label leaves an earlier label in place, so a later AddSection(Name) without text
	// does not clear it.
	if (InLabel.IsSet())
	{
		Section.Label = InLabel;
	}
	return Section;
}

FToolMenuSection& UToolMenu::FindOrAddSection(const FName SectionName)
{
	if (FToolMenuSection* Existing = FindSection(SectionName))
	{
		return *Existing;
	}
	FToolMenuSection& Section = Sections.AddDefaulted_GetRef();
	Section.Name = SectionName;
	// Only a new section takes the current owner; an existing section keeps the owner that made it
	// first.
	Section.Owner = UToolMenus::Get()->CurrentOwner();
	return Section;
}

FToolMenuSection* UToolMenu::FindSection(const FName SectionName)
{
	return Sections.FindByPredicate([SectionName](const FToolMenuSection& Section) { return Section.Name == SectionName; });
}

const FToolMenuSection* UToolMenu::FindSection(const FName SectionName) const
{
	return Sections.FindByPredicate([SectionName](const FToolMenuSection& Section) { return Section.Name == SectionName; });
}

UToolMenus* UToolMenus::Get()
{
	static UToolMenus Instance;
	return &Instance;
}

bool UToolMenus::IsToolMenuUIEnabled()
{
	return Get()->bUIEnabled;
}

FDelegateHandle UToolMenus::RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate)
{
	UToolMenus* Self = Get();
	// After start-up the callback runs at once and the returned handle is empty, so unregistering
	// with that handle does nothing.
	if (Self->bStartupCallbacksRan)
	{
		InDelegate.ExecuteIfBound();
		return FDelegateHandle();
	}
	return Self->StartupCallbacks.Add(InDelegate);
}

void UToolMenus::UnRegisterStartupCallback(const void* UserPointer)
{
	Get()->StartupCallbacks.RemoveAll(UserPointer);
}

void UToolMenus::UnRegisterStartupCallback(FDelegateHandle InHandle)
{
	Get()->StartupCallbacks.Remove(InHandle);
}

UToolMenu* UToolMenus::RegisterMenu(const FName Name)
{
	UToolMenu* Menu = ExtendMenu(Name);
	Menu->bRegistered = true;
	return Menu;
}

UToolMenu* UToolMenus::ExtendMenu(const FName Name)
{
	if (UToolMenu* Existing = FindMenu(Name))
	{
		return Existing;
	}
	// Each menu lives behind its own unique_ptr, so pointers already handed out stay valid as the
	// vector grows, until Reset clears it.
	Menus.push_back(std::make_unique<UToolMenu>());
	Menus.back()->MenuName = Name;
	return Menus.back().get();
}

UToolMenu* UToolMenus::FindMenu(const FName Name)
{
	for (const std::unique_ptr<UToolMenu>& Menu : Menus)
	{
		if (Menu->MenuName == Name)
		{
			return Menu.get();
		}
	}
	return nullptr;
}

bool UToolMenus::IsMenuRegistered(const FName Name) const
{
	for (const std::unique_ptr<UToolMenu>& Menu : Menus)
	{
		if (Menu->MenuName == Name)
		{
			return Menu->bRegistered;
		}
	}
	return false;
}

UToolMenu* UToolMenus::GenerateMenu(const FName Name, const FToolMenuContext& InMenuContext)
{
	const UToolMenu* Source = FindMenu(Name);
	if (!Source)
	{
		return nullptr;
	}
	// Replacing Generated frees the menu made by the previous call, so a pointer from an earlier
	// GenerateMenu must not be used after this one.
	Generated = std::make_unique<UToolMenu>();
	Generated->MenuName = Name;
	Generated->Context = InMenuContext;
	Generated->bRegistered = Source->bRegistered;
	for (const FToolMenuSection& SourceSection : Source->Sections)
	{
		// The section is copied for its name, label and owner, then its blocks are rebuilt so that
		// each dynamic entry is replaced by what it adds rather than copied.
		FToolMenuSection& Section = Generated->Sections.Add_GetRef(SourceSection);
		Section.Context = InMenuContext;
		Section.Blocks.Reset();
		for (const FToolMenuEntry& Entry : SourceSection.Blocks)
		{
			if (!Entry.IsDynamic())
			{
				Section.Blocks.Add(Entry);
				continue;
			}
			// What a dynamic entry adds is recorded under the entry's own owner, in its place.
			PushOwner(Entry.Owner);
			// Entries added here go through AddEntry and take CurrentOwner, which is now
			// Entry.Owner; when that owner is unset they stay unowned.
			Entry.Construct.Execute(Section);
			PopOwner(Entry.Owner);
		}
	}
	return Generated.get();
}

void UToolMenus::RemoveEntry(const FName MenuName, const FName SectionName, const FName EntryName)
{
	if (UToolMenu* Menu = FindMenu(MenuName))
	{
		if (FToolMenuSection* Section = Menu->FindSection(SectionName))
		{
			Section->Blocks.RemoveAll([&EntryName](const FToolMenuEntry& Entry) { return Entry.Name == EntryName; });
		}
	}
}

void UToolMenus::UnregisterOwner(FToolMenuOwner InOwner)
{
	// An unset owner would match every unowned entry, so nothing is removed.
	if (!InOwner.IsSet())
	{
		return;
	}
	for (const std::unique_ptr<UToolMenu>& Menu : Menus)
	{
		for (FToolMenuSection& Section : Menu->Sections)
		{
			Section.Blocks.RemoveAll([&InOwner](const FToolMenuEntry& Entry) { return Entry.Owner == InOwner; });
		}
		// Sections are removed only after their entries, and only when emptied: a section owned by
		// A that still holds an entry from B stays.
		Menu->Sections.RemoveAll([&InOwner](const FToolMenuSection& Section) { return Section.Owner == InOwner && Section.Blocks.IsEmpty(); });
	}
}

FToolMenuOwner UToolMenus::CurrentOwner() const
{
	return OwnerStack.IsEmpty() ? FToolMenuOwner() : OwnerStack.Last();
}

void UToolMenus::PopOwner(const FToolMenuOwner InOwner)
{
	// Owners must be popped in reverse push order; a mismatch leaves the stack untouched.
	if (ensureMsgf(!OwnerStack.IsEmpty() && OwnerStack.Last() == InOwner, TEXT("Tool menu owners popped out of order")))
	{
		OwnerStack.Pop();
	}
}

TArray<FName> UToolMenus::GetMenuNames() const
{
	TArray<FName> Names;
	for (const std::unique_ptr<UToolMenu>& Menu : Menus)
	{
		Names.Add(Menu->MenuName);
	}
	return Names;
}

void FToolMenusTestControl::RunStartupCallbacks()
{
	UToolMenus* Menus = UToolMenus::Get();
	Menus->bStartupCallbacksRan = true;
	// The list is copied and cleared before broadcasting, with the flag already set, so a callback
	// registered during the broadcast runs at once instead of being queued.
	const FSimpleMulticastDelegate Callbacks = Menus->StartupCallbacks;
	Menus->StartupCallbacks.Clear();
	Callbacks.Broadcast();
}

void FToolMenusTestControl::SetToolMenuUIEnabled(bool bEnabled)
{
	UToolMenus::Get()->bUIEnabled = bEnabled;
}

void FToolMenusTestControl::Reset()
{
	UToolMenus* Menus = UToolMenus::Get();
	Menus->Menus.clear();
	Menus->Generated.reset();
	Menus->OwnerStack.Reset();
	Menus->StartupCallbacks.Clear();
	Menus->bStartupCallbacksRan = false;
	Menus->bUIEnabled = true;
}

IMPLEMENT_MODULE(FDefaultModuleImpl, ToolMenus)
