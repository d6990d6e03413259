/*
 * Keeps registered class layouts in two parallel arrays, LayoutNames and Layouts, that share
 * indices; registering, removing and finding look the name up in LayoutNames and act at the same
 * index in Layouts.
 */
#include "PropertyEditorModule.h"

#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FPropertyEditorModule, PropertyEditor)

void FPropertyEditorModule::RegisterCustomClassLayout(FName ClassName, FOnGetDetailCustomizationInstance DetailLayoutDelegate)
{
	FDetailLayoutCallback Callback;
	Callback.DetailLayoutDelegate = MoveTemp(DetailLayoutDelegate);
	// Every registration, replacements included, takes the next order number.
	Callback.Order = NextOrder++;
	const int32 Index = LayoutNames.IndexOfByKey(ClassName);
	if (Index != INDEX_NONE)
	{
		// Re-registering a name replaces the callback at its old position.
		Layouts[Index] = MoveTemp(Callback);
		return;
	}
	LayoutNames.Add(ClassName);
	Layouts.Add(MoveTemp(Callback));
}

void FPropertyEditorModule::UnregisterCustomClassLayout(FName ClassName)
{
	const int32 Index = LayoutNames.IndexOfByKey(ClassName);
	if (Index != INDEX_NONE)
	{
		LayoutNames.RemoveAt(Index);
		Layouts.RemoveAt(Index);
	}
}

const FDetailLayoutCallback* FPropertyEditorModule::FindCustomClassLayout(FName ClassName) const
{
	const int32 Index = LayoutNames.IndexOfByKey(ClassName);
	// The pointer goes into Layouts and is not valid after a later registration or removal changes
	// that array.
	return Index == INDEX_NONE ? nullptr : &Layouts[Index];
}

void FPropertyEditorModule::NotifyCustomizationModuleChanged()
{
	// Only counts the notifications.
	++NumCustomizationChanges;
}

TArray<FName> FPropertyEditorModule::GetCustomClassLayoutNames() const
{
	return LayoutNames;
}

void FPropertyEditorModule::ShutdownModule()
{
	LayoutNames.Reset();
	Layouts.Reset();
}
